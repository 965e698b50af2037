//! The build step's logic, tested here rather than in the build script that every user of
//! the crate compiles: finding the version lines, escaping them for the C++ compile, choosing
//! the C++ runtime, reading the C++ tools' variables, and telling objects and archives that
//! rustc's linker can link from those it cannot, and picking the folders of MSVC and the
//! Windows SDK that the tool's C++ needs.

#[path = "../compile/cxx.rs"]
mod cxx;
#[allow(dead_code)]
#[path = "../compile/rustc.rs"]
mod rustc;
#[path = "../compile/msvc.rs"]
mod msvc;
#[allow(dead_code)]
#[path = "../compile/hosted.rs"]
mod hosted;

use std::env;
use std::fs;
use std::process::{self, Command};

#[test]
fn version_lines_are_found_and_trimmed() {
    let output = "rustc 1.97.0-nightly (e50aa6fba 2026-05-19)\nbinary: rustc\n\
        commit-date: 2026-05-19\r\nhost: x86_64-unknown-linux-gnu\nrelease:  1.97.0-nightly \n";
    let cases: &[(&str, &str, Option<&str>)] = &[
        (output, "release:", Some("1.97.0-nightly")),
        (output, "commit-date:", Some("2026-05-19")),
        ("release: 1.63.0", "release:", Some("1.63.0")),
        ("release:\n", "release:", Some("")),
        // Only at the start of a line.
        ("xrelease: 1.0.0\n", "release:", None),
        ("binary: rustc\n", "release:", None),
        ("", "commit-date:", None),
    ];
    for (text, key, expected) in cases {
        assert_eq!(rustc::line_value(text, key).as_deref(), *expected, "{:?} in {:?}", key, text);
    }
}

#[test]
fn a_version_fault_becomes_one_plain_message() {
    let messages = "library.cpp:44:1: error: static assertion failed: \
        toolgate-version-fault: commit-date: the commit date is not a calendar day\n \"noise\"";
    assert_eq!(
        rustc::version_fault(messages, "1.97.0-nightly", "2026-02-30").as_deref(),
        Some(
            "cannot read the version of the Rust compiler: `rustc -vV` printed \
             `commit-date: 2026-02-30`, and the commit date is not a calendar day"
        )
    );
    assert_eq!(rustc::version_fault("error: something else", "1.0.0", ""), None);
}

#[test]
fn defines_escape_everything_outside_the_plain_set() {
    let cases: &[(&[u8], &str)] = &[
        (b"1.95.0", r#"-DV="1.95.0""#),
        (b"1.96.0-beta.3", r#"-DV="1.96.0-beta.3""#),
        (b"", r#"-DV="""#),
        (b"a b:c_d+e", r#"-DV="a b:c_d+e""#),
        (b"\"", r#"-DV="\042""#),
        (b"\\", r#"-DV="\134""#),
        // Three digits always: the digit after an escape stays a digit.
        (b"\x017", r#"-DV="\0017""#),
        (b"??=", r#"-DV="\077\077\075""#),
        (b"$(x)`;\n", r#"-DV="\044\050x\051\140\073\012""#),
        (b"\xff\xc3", r#"-DV="\377\303""#),
    ];
    for (value, expected) in cases {
        assert_eq!(cxx::define("V", value), *expected, "{:?}", value);
    }
}

// What the C++ compiler makes of the escaped text is the text itself, byte for byte.
#[test]
fn defines_reach_the_cxx_compiler_unchanged() {
    let value: Vec<u8> = (1..=255u8).chain(b"7\"\\??=0".iter().copied()).collect();
    let dir = env::temp_dir().join(format!("toolgate-define-{}", process::id()));
    fs::create_dir_all(&dir).unwrap();
    let source = dir.join("echo.cpp");
    let program = dir.join("echo");
    fs::write(
        &source,
        "#include <cstdio>\nint main() { std::fwrite(V, 1, sizeof(V) - 1, stdout); }\n",
    )
    .unwrap();
    let cxx = env::var("CXX").unwrap_or_else(|_| String::from("c++"));
    let status = Command::new(&cxx)
        .arg(cxx::define("V", &value))
        .arg(&source)
        .arg("-o")
        .arg(&program)
        .status()
        .unwrap();
    assert!(status.success(), "{} failed", cxx);
    let output = Command::new(&program).output().unwrap();
    fs::remove_dir_all(&dir).unwrap();
    assert_eq!(output.stdout, value);
}

#[test]
fn the_cxx_runtime_follows_the_target() {
    let cases = [
        ("x86_64-unknown-linux-gnu", "linux", "gnu", Some("stdc++")),
        ("x86_64-unknown-linux-musl", "linux", "musl", Some("stdc++")),
        ("x86_64-pc-windows-gnu", "windows", "gnu", Some("stdc++")),
        ("aarch64-apple-darwin", "macos", "", Some("c++")),
        ("aarch64-apple-ios", "ios", "", Some("c++")),
        ("x86_64-unknown-freebsd", "freebsd", "", Some("c++")),
        ("x86_64-pc-windows-msvc", "windows", "msvc", None),
    ];
    for (target, os, target_env, expected) in cases {
        assert_eq!(hosted::cxx_runtime(target, os, target_env), expected, "{}", target);
    }
}

fn strings(words: &[&str]) -> Vec<String> {
    words.iter().map(|w| w.to_string()).collect()
}

// As cc reads CC and CXX: a value naming an existing file is that program, spaces and
// all; any other is the program and its words.
#[test]
fn tool_variables_are_a_program_or_its_words() {
    let dir = env::temp_dir().join(format!("toolgate-words-{}", process::id()));
    fs::create_dir_all(dir.join("my tools")).unwrap();
    let spaced = dir.join("my tools").join("g++").to_string_lossy().into_owned();
    fs::write(&spaced, "").unwrap();
    let missing = dir.join("no tools").join("g++").to_string_lossy().into_owned();
    let cases: Vec<(&str, Vec<&str>)> = vec![
        ("g++", vec!["g++"]),
        ("ccache g++", vec!["ccache", "g++"]),
        ("  clang++\t-m32\n --target=x ", vec!["clang++", "-m32", "--target=x"]),
        ("", vec![]),
        (&spaced, vec![&spaced]),
        // A path that does not exist is not taken whole.
        (&missing, missing.split(' ').collect()),
    ];
    let results: Vec<Vec<String>> = cases.iter().map(|(value, _)| cxx::words(value)).collect();
    fs::remove_dir_all(&dir).unwrap();
    for ((value, expected), got) in cases.iter().zip(results) {
        assert_eq!(got, strings(expected), "{:?}", value);
    }
}

#[test]
fn msvc_compilers_are_known_by_name() {
    let cases: &[(&[&str], bool)] = &[
        (&["cl.exe"], true),
        (&["CL.EXE"], true),
        (&["cl"], true),
        (&[r"C:\Program Files\Microsoft Visual Studio\VC\bin\Hostx64\x64\cl.exe"], true),
        (&["clang-cl"], true),
        (&["clang-cl-14", "--target=x86_64-pc-windows-msvc"], true),
        (&["/usr/lib/llvm-14/bin/clang-cl"], true),
        (&["ccache", "clang-cl"], true),
        (&[r"C:\tools\sccache.exe", "cl.exe"], true),
        (&["g++"], false),
        (&["c++"], false),
        (&["clang++"], false),
        (&["clang"], false),
        (&["x86_64-w64-mingw32-g++"], false),
        (&["ccache", "g++"], false),
        // Only a compiler cache stands before the compiler.
        (&["cl.exe-wrapper", "g++"], false),
        (&["env", "cl.exe"], false),
        (&[], false),
    ];
    for (words, expected) in cases {
        assert_eq!(cxx::is_msvc(&strings(words)), *expected, "{:?}", words);
    }
}

#[test]
fn the_archiver_comes_from_beside_an_msvc_compiler() {
    let dir = env::temp_dir().join(format!("toolgate-archiver-{}", process::id()));
    let with = dir.join("with");
    let without = dir.join("without");
    fs::create_dir_all(&with).unwrap();
    fs::create_dir_all(&without).unwrap();
    let llvm_lib = if cfg!(windows) { "llvm-lib.exe" } else { "llvm-lib" };
    for file in ["lib.exe", llvm_lib] {
        fs::write(with.join(file), "").unwrap();
    }
    let at = |folder: &std::path::Path, file: &str| {
        folder.join(file).to_string_lossy().into_owned()
    };
    let cases = [
        (vec![at(&with, "cl.exe")], true, at(&with, "lib.exe")),
        (vec![at(&with, "clang-cl")], true, at(&with, llvm_lib)),
        (vec!["ccache".to_string(), at(&with, "clang-cl-14")], true, at(&with, llvm_lib)),
        (vec![at(&without, "cl.exe")], true, "lib.exe".to_string()),
        (vec![at(&without, "clang-cl")], true, llvm_lib.to_string()),
        (vec!["cl.exe".to_string()], true, "lib.exe".to_string()),
        (vec!["clang-cl".to_string()], true, llvm_lib.to_string()),
        (vec![at(&with, "g++")], false, "ar".to_string()),
    ];
    let results: Vec<String> =
        cases.iter().map(|(cxx, msvc, _)| cxx::default_archiver(cxx, *msvc)).collect();
    fs::remove_dir_all(&dir).unwrap();
    for ((cxx, _, expected), got) in cases.iter().zip(results) {
        assert_eq!(&got, expected, "{:?}", cxx);
    }
}

#[test]
fn text_is_cut_into_lines_trimmed_and_searched() {
    let cases: &[(&str, &[&str])] = &[
        ("", &[]),
        ("a", &["a"]),
        ("a\n", &["a"]),
        ("a\r\nb", &["a", "b"]),
        ("\n", &[""]),
        ("\n\nx\r", &["", "", "x"]),
        ("a\rb\n", &["a\rb"]),
    ];
    for (text, expected) in cases {
        let mut lines = Vec::new();
        let mut at = 0;
        while let Some(line) = cxx::next_line(text, &mut at) {
            lines.push(line);
        }
        assert_eq!(lines, *expected, "{:?}", text);
    }
    let trimmed = [("", ""), (" \t", ""), (" a b\r\n", "a b"), ("a", "a"), ("\u{a0}a", "\u{a0}a")];
    for (text, expected) in trimmed {
        assert_eq!(cxx::trim(text), expected, "{:?}", text);
    }
    for (text, needle, expected) in [
        ("abc", "", Some(0)),
        ("", "", Some(0)),
        ("", "a", None),
        ("abcabc", "ca", Some(2)),
        ("ab", "abc", None),
        ("aab", "ab", Some(1)),
        ("x: y: z", ": ", Some(1)),
    ] {
        assert_eq!(cxx::find(text, needle), expected, "{:?} in {:?}", needle, text);
    }
}

/// `length` bytes that begin with `start`, each later byte `fill`.
fn bytes(start: &[u8], length: usize, fill: u8) -> Vec<u8> {
    let mut out = start.to_vec();
    out.resize(length.max(start.len()), fill);
    out
}

/// `out` with the little-endian `value` written at `at`.
fn put(mut out: Vec<u8>, at: usize, value: &[u8]) -> Vec<u8> {
    out[at..at + value.len()].copy_from_slice(value);
    out
}

const BIGOBJ: [u8; 16] =
    [0xc7, 0xa1, 0xba, 0xd1, 0xee, 0xba, 0xa9, 0x4b, 0xaf, 0x20, 0xfa, 0xf6, 0x6a, 0xa4, 0xdc, 0xb8];

/// Heads of files of each kind, made as their formats lay them out: (what, bytes, the fault's
/// first words for an ELF, a Mach-O and a COFF target; "" where it is an object of that target).
fn heads() -> Vec<(&'static str, Vec<u8>, [&'static str; 3])> {
    let elf64 = put(bytes(b"\x7fELF\x02\x01\x01", 64, 0), 16, &[1, 0]);
    let macho = put(bytes(&[0xcf, 0xfa, 0xed, 0xfe], 32, 0), 12, &[1, 0, 0, 0]);
    let anon = put(bytes(&[0, 0, 0xff, 0xff, 2, 0, 0x64, 0x86], 64, 0), 12, &BIGOBJ);
    let elf = "an object in ELF, where";
    let mach = "an object in Mach-O, where";
    let coff = "an object in COFF, where";
    let gl = "an anonymous COFF object";
    vec![
        ("ELF64, relocatable", elf64.clone(), ["", elf, elf]),
        ("ELF32, relocatable", put(bytes(b"\x7fELF\x01\x01\x01", 52, 0), 16, &[1, 0]), ["", elf, elf]),
        ("ELF, big-endian relocatable", put(bytes(b"\x7fELF\x02\x02\x01", 64, 0), 16, &[0, 1]), ["", elf, elf]),
        ("ELF shared library", put(elf64.clone(), 16, &[3, 0]), ["an ELF file but"; 3]),
        ("ELF executable", put(elf64.clone(), 16, &[2, 0]), ["an ELF file but"; 3]),
        ("ELF, big-endian type read little", put(bytes(b"\x7fELF\x02\x02\x01", 64, 0), 16, &[1, 0]), ["an ELF file but"; 3]),
        ("ELF magic alone", b"\x7fELF".to_vec(), ["an ELF file but"; 3]),
        ("Mach-O 64-bit object", macho.clone(), [mach, "", mach]),
        ("Mach-O 32-bit object", put(bytes(&[0xce, 0xfa, 0xed, 0xfe], 28, 0), 12, &[1, 0, 0, 0]), [mach, "", mach]),
        ("Mach-O dynamic library", put(macho.clone(), 12, &[6, 0, 0, 0]), ["a Mach-O file but"; 3]),
        ("Mach-O big-endian magic", put(bytes(&[0xfe, 0xed, 0xfa, 0xcf], 32, 0), 12, &[0, 0, 0, 1]), ["no object file"; 3]),
        ("COFF x86-64", bytes(&[0x64, 0x86, 3, 0], 20, 0), [coff, coff, ""]),
        ("COFF i386", bytes(&[0x4c, 0x01, 3, 0], 20, 0), [coff, coff, ""]),
        ("COFF arm64", bytes(&[0x64, 0xaa, 3, 0], 20, 0), [coff, coff, ""]),
        ("COFF arm64ec", bytes(&[0x41, 0xa6, 3, 0], 20, 0), [coff, coff, ""]),
        ("COFF with an optional header (an image)", put(bytes(&[0x64, 0x86, 3, 0], 20, 0), 16, &[0xf0, 0]), ["no object file"; 3]),
        ("COFF header cut short", bytes(&[0x64, 0x86, 3, 0], 19, 0), ["no object file"; 3]),
        ("unknown COFF machine", bytes(&[0x34, 0x12, 3, 0], 20, 0), ["no object file"; 3]),
        ("COFF bigobj", anon.clone(), [coff, coff, ""]),
        ("anonymous COFF of another class (/GL)", put(anon.clone(), 12, &[0x38, 0xfe, 0xb3, 0x0c]), [gl; 3]),
        ("COFF import entry", put(bytes(&[0, 0, 0xff, 0xff, 0, 0, 0x64, 0x86], 20, 0), 12, &[0; 4]), [gl; 3]),
        ("anonymous COFF cut short", anon[..31].to_vec(), [gl; 3]),
        ("LLVM bitcode", bytes(b"BC\xc0\xde\x35\x14", 32, 0), ["LLVM bitcode"; 3]),
        ("LLVM bitcode wrapper", bytes(&[0xde, 0xc0, 0x17, 0x0b], 32, 0), ["LLVM bitcode"; 3]),
        ("thin archive", b"!<thin>\n".to_vec(), ["a thin archive"; 3]),
        ("archive", b"!<arch>\n".to_vec(), ["an archive, not"; 3]),
        ("empty file", Vec::new(), ["an empty file"; 3]),
        ("text", b"int main() {}\n".to_vec(), ["no object file"; 3]),
        ("one byte", b"\x7f".to_vec(), ["no object file"; 3]),
    ]
}

#[test]
fn objects_are_known_by_their_format_and_kind() {
    let formats = [cxx::ELF, cxx::MACH_O, cxx::COFF];
    for (what, head, expected) in heads() {
        for (format, expected) in formats.iter().zip(expected) {
            let fault = cxx::object_fault(&head, *format).unwrap_or_default();
            assert!(
                if expected.is_empty() { fault.is_empty() } else { fault.starts_with(expected) },
                "{} for format {}: {:?}, expected {:?}",
                what,
                format,
                fault,
                expected
            );
        }
    }
}

#[test]
fn targets_link_their_systems_format() {
    let cases = [
        ("x86_64-unknown-linux-gnu", "linux", cxx::ELF),
        ("aarch64-unknown-linux-musl", "linux", cxx::ELF),
        ("x86_64-unknown-freebsd", "freebsd", cxx::ELF),
        ("aarch64-linux-android", "android", cxx::ELF),
        ("aarch64-apple-darwin", "macos", cxx::MACH_O),
        ("x86_64-apple-ios", "ios", cxx::MACH_O),
        ("x86_64-pc-windows-msvc", "windows", cxx::COFF),
        ("x86_64-pc-windows-gnu", "windows", cxx::COFF),
        ("i686-pc-windows-gnullvm", "windows", cxx::COFF),
        ("x86_64-unknown-uefi", "uefi", cxx::COFF),
    ];
    for (target, os, expected) in cases {
        assert_eq!(cxx::target_format(target, os), expected, "{}", target);
    }
}

/// An archive member: its 60-character header, then `data`, padded to an even length.
fn member(name: &str, data: &[u8]) -> Vec<u8> {
    let mut out = format!("{:<16}{:<12}{:<6}{:<6}{:<8}{:<10}`\n", name, 0, 0, 0, 644, data.len())
        .into_bytes();
    out.extend_from_slice(data);
    if data.len() % 2 == 1 {
        out.push(b'\n');
    }
    out
}

fn archive(members: &[Vec<u8>]) -> Vec<u8> {
    let mut out = b"!<arch>\n".to_vec();
    for m in members {
        out.extend_from_slice(m);
    }
    out
}

#[test]
fn archives_hold_the_objects_they_were_given() {
    let elf = put(bytes(b"\x7fELF\x02\x01\x01", 65, 0), 16, &[1, 0]);
    let macho = put(bytes(&[0xcf, 0xfa, 0xed, 0xfe], 32, 0), 12, &[1, 0, 0, 0]);
    let coff = bytes(&[0x64, 0x86, 3, 0], 20, 0);
    let gnu_index = member("/", b"\0\0\0\0");
    let gnu_names = member("//", b"toolgate_cpp-toolgate-1.cpp.o/\n");
    // BSD's long names lead the data: `#1/LENGTH`, the name padded with NULs.
    let bsd = |name: &str, data: &[u8]| {
        let mut padded = name.as_bytes().to_vec();
        padded.resize((name.len() + 8) & !7, 0);
        let length = padded.len();
        padded.extend_from_slice(data);
        member(&format!("#1/{}", length), &padded)
    };
    let mut cut = archive(&[member("a.o/", &elf)]);
    cut.truncate(cut.len() - 10);
    let cases: Vec<(&str, Vec<u8>, u8, usize, &str)> = vec![
        ("GNU, index and long names", archive(&[gnu_index.clone(), gnu_names.clone(), member("/0", &elf), member("b.o/", &elf)]), cxx::ELF, 2, ""),
        ("GNU, 64-bit index", archive(&[member("/SYM64/", b"\0\0\0\0\0\0\0\0"), member("a.o/", &elf)]), cxx::ELF, 1, ""),
        ("BSD, sorted index and long names", archive(&[bsd("__.SYMDEF SORTED", b"\0\0\0\0"), bsd("toolgate_cpp-toolgate-1.cpp.o", &macho)]), cxx::MACH_O, 1, ""),
        ("BSD, short names", archive(&[member("__.SYMDEF", b"\0\0"), member("a.o", &macho)]), cxx::MACH_O, 1, ""),
        ("MSVC, two indexes and names", archive(&[member("/", b"\0\0"), member("/", b"\0\0"), member("//", b"a.obj\0"), member("/0", &coff)]), cxx::COFF, 1, ""),
        ("MSVC, arm64ec index", archive(&[member("/", b"\0\0"), member("/<ECSYMBOLS>/", b"\0\0"), member("a.obj/", &coff)]), cxx::COFF, 1, ""),
        ("MSVC, a hybrid map", archive(&[member("/", b"\0\0"), member("/<HYBRIDMAP>/", b"\0\0"), member("a.obj/", &coff)]), cxx::COFF, 1, ""),
        ("a long name is no index", archive(&[member("/", b"\0\0"), member("/<x", &coff)]), cxx::COFF, 1, ""),
        ("BSD, 64-bit index", archive(&[bsd("__.SYMDEF_64", b"\0\0\0\0"), member("a.o", &macho)]), cxx::MACH_O, 1, ""),
        ("an odd-sized member padded", archive(&[member("a.o/", &elf), member("b.o/", &elf)]), cxx::ELF, 2, ""),
        ("no members", archive(&[]), cxx::ELF, 4, "holds 0 objects of the 4"),
        ("only an index", archive(std::slice::from_ref(&gnu_index)), cxx::ELF, 1, "holds 0 objects of the 1"),
        ("fewer objects than given", archive(&[gnu_index.clone(), member("a.o/", &elf)]), cxx::ELF, 2, "holds 1 objects of the 2"),
        ("more objects than given", archive(&[member("a.o/", &elf), member("b.o/", &elf)]), cxx::ELF, 1, "holds 2 objects of the 1"),
        ("a member that is bitcode", archive(&[member("a.o/", b"BC\xc0\xde\0\0")]), cxx::ELF, 1, "holds LLVM bitcode"),
        ("a member that is empty", archive(&[member("a.o/", b"")]), cxx::ELF, 1, "holds an empty file"),
        ("a member of another format", archive(&[member("a.o/", &macho)]), cxx::ELF, 1, "holds an object in Mach-O, where the target links ELF"),
        ("a member cut short", cut, cxx::ELF, 1, "is cut short"),
        ("a header cut short", archive(&[b"a.o/ 0".to_vec()]), cxx::ELF, 1, "is cut short"),
        ("a damaged header", archive(&[member("a.o/", &elf).iter().map(|&b| if b == b'`' { b'x' } else { b }).collect()]), cxx::ELF, 1, "is cut short"),
        ("a size that is no number", archive(&[put(member("a.o/", &elf), 48, b"x")]), cxx::ELF, 1, "is cut short"),
        ("a BSD name longer than its member", archive(&[member("#1/99", b"ab")]), cxx::MACH_O, 1, "is cut short"),
        ("thin", b"!<thin>\n".to_vec(), cxx::ELF, 1, "is a thin archive"),
        ("empty", Vec::new(), cxx::ELF, 1, "is empty"),
        ("an object", elf.clone(), cxx::ELF, 1, "is no archive"),
    ];
    for (what, bytes, format, objects, expected) in cases {
        let fault = cxx::archive_fault(&bytes, format, objects).unwrap_or_default();
        assert!(
            if expected.is_empty() { fault.is_empty() } else { fault.starts_with(expected) },
            "{}: {:?}, expected {:?}",
            what,
            fault,
            expected
        );
    }
}

// What the system's own compiler and archiver write passes, thin archives do not.
#[test]
fn this_machines_tools_write_what_is_accepted() {
    let dir = env::temp_dir().join(format!("toolgate-formats-{}", process::id()));
    fs::create_dir_all(&dir).unwrap();
    let source = dir.join("a.cpp");
    fs::write(&source, "int toolgate_format_probe() { return 1; }\n").unwrap();
    let object = dir.join("a.o");
    let cxx = env::var("CXX").unwrap_or_else(|_| String::from("c++"));
    let status = Command::new(&cxx).arg("-c").arg(&source).arg("-o").arg(&object).status().unwrap();
    assert!(status.success(), "{} failed", cxx);
    let vendor = if cfg!(target_vendor = "apple") { "-apple-" } else { "-" };
    let format = cxx::target_format(vendor, env::consts::OS);
    let fault = cxx::object_fault(&fs::read(&object).unwrap(), format);
    let mut archives = Vec::new();
    for (flags, name) in [("crs", "a.a"), ("crsT", "thin.a"), ("crS", "no-index.a")] {
        let path = dir.join(name);
        let status = Command::new("ar").arg(flags).arg(&path).arg(&object).status().unwrap();
        assert!(status.success(), "ar {} failed", flags);
        archives.push(cxx::archive_fault(&fs::read(&path).unwrap(), format, 1));
    }
    fs::remove_dir_all(&dir).unwrap();
    assert_eq!(fault, None);
    assert_eq!(archives[0], None);
    assert!(archives[1].as_deref().unwrap_or_default().starts_with("is a thin archive"), "{:?}", archives[1]);
    assert_eq!(archives[2], None);
}

#[test]
fn flags_that_need_a_runtime_are_found() {
    let cases: &[(&[&str], Option<&str>)] = &[
        (&["-O2", "-fsanitize=address"], Some("-fsanitize=address")),
        (&["-fsanitize=undefined,address", "-g"], Some("-fsanitize=undefined,address")),
        (&["/fsanitize=address"], Some("/fsanitize=address")),
        (&["--coverage"], Some("--coverage")),
        (&["-fprofile-arcs", "-ftest-coverage"], Some("-fprofile-arcs")),
        (&["-fprofile-generate=/tmp/p"], Some("-fprofile-generate=/tmp/p")),
        (&["-fprofile-instr-generate"], Some("-fprofile-instr-generate")),
        (&["-fno-sanitize=all", "-O2", "-flto"], None),
        (&["-fsanitize-recover=all"], None),
        (&["-fprofile-use=/tmp/p"], None),
        (&[], None),
    ];
    for (words, expected) in cases {
        assert_eq!(cxx::runtime_flag(&strings(words)), *expected, "{:?}", words);
    }
}

#[test]
fn the_way_to_a_cxx_compiler_follows_the_system() {
    const DEBIAN: &str = "On Debian and Ubuntu: apt install g++";
    const FEDORA: &str = "On Fedora: dnf install gcc-c++";
    const ALPINE: &str = "On Alpine: apk add g++";
    const LINUX: &str =
        "On Debian and Ubuntu: apt install g++; on Fedora: dnf install gcc-c++; on Alpine: apk add g++";
    let cases = [
        ("linux", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n", DEBIAN),
        ("linux", "NAME=\"Ubuntu\"\nID=ubuntu\nID_LIKE=debian\n", DEBIAN),
        ("linux", "ID=linuxmint\nID_LIKE=\"ubuntu debian\"\n", DEBIAN),
        ("linux", "ID=\"fedora\"\r\nVERSION_ID=40\r\n", FEDORA),
        ("linux", "ID=\"rocky\"\nID_LIKE=\"rhel centos fedora\"\n", FEDORA),
        ("linux", "ID='alpine'\n", ALPINE),
        ("linux", "ID=arch\n", LINUX),
        // The name of the system is no ID.
        ("linux", "NAME=debian\nVERSION_ID=debian\n", LINUX),
        ("linux", "", LINUX),
        ("macos", "ID=debian\n", "On macOS: xcode-select --install"),
        (
            "windows",
            "",
            "On Windows: Visual Studio Build Tools with the \"Desktop development with C++\" workload",
        ),
        ("freebsd", "", "Install clang++ or g++ with the system's packages"),
    ];
    for (os, release, expected) in cases {
        assert_eq!(cxx::how_to_get_cxx(os, release), expected, "{} {:?}", os, release);
    }
}

/// A made-up folder tree under a fresh temporary folder: each of `folders` made, and each of
/// `files` written empty.
fn tree(name: &str, folders: &[&str], files: &[&str]) -> std::path::PathBuf {
    let root = env::temp_dir().join(format!("toolgate-{}-{}", name, process::id()));
    let _ = fs::remove_dir_all(&root);
    fs::create_dir_all(&root).unwrap();
    for folder in folders {
        fs::create_dir_all(root.join(folder)).unwrap();
    }
    for file in files {
        let path = root.join(file);
        fs::create_dir_all(path.parent().unwrap()).unwrap();
        fs::write(path, "").unwrap();
    }
    root
}

#[test]
fn the_sdk_root_is_read_from_what_reg_printed() {
    let cases: &[(&str, Option<&str>)] = &[
        (
            "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows Kits\\Installed Roots\r\n    \
             KitsRoot10    REG_SZ    C:\\Program Files (x86)\\Windows Kits\\10\\\r\n\r\n",
            Some("C:\\Program Files (x86)\\Windows Kits\\10\\"),
        ),
        ("    KitsRoot10\tREG_EXPAND_SZ\tD:\\Kits\\10\n", Some("D:\\Kits\\10")),
        // Another kit's root, a longer name, no value, no type.
        ("    KitsRoot81    REG_SZ    C:\\Kits\\8.1\\\n", None),
        ("    KitsRoot10x    REG_SZ    C:\\Kits\\10\\\n", None),
        ("    KitsRoot10    REG_SZ    \n", None),
        ("    KitsRoot10    C:\\Program Files\\Kits\\10\\\n", None),
        ("KitsRoot10", None),
        ("ERROR: The system was unable to find the specified registry key or value.\n", None),
        ("", None),
        // The first line with a value counts.
        (
            "KitsRoot10 REG_SZ\nKitsRoot10    REG_SZ    E:\\Windows Kits\\10\nKitsRoot10 REG_SZ F:\\\n",
            Some("E:\\Windows Kits\\10"),
        ),
    ];
    for (output, expected) in cases {
        assert_eq!(msvc::kits_root(output), expected.map(std::path::PathBuf::from), "{:?}", output);
    }
}

#[test]
fn sdk_versions_are_numbers_compared_part_by_part() {
    let cases: &[(&str, Option<&[u64]>)] = &[
        ("10.0.22621.0", Some(&[10, 0, 22621, 0])),
        ("10.0.10240.0", Some(&[10, 0, 10240, 0])),
        ("10", Some(&[10])),
        ("wdf", None),
        ("10.0.x.0", None),
        ("10..0", None),
        ("10.0.", None),
        (".10", None),
        ("", None),
        ("10.0.-1.0", None),
        ("10.0.99999999999999999999.0", None),
    ];
    for (name, expected) in cases {
        assert_eq!(msvc::version(name).as_deref(), *expected, "{:?}", name);
    }
    // By number, not by text.
    assert!(msvc::version("10.0.9999.0") < msvc::version("10.0.10240.0"));
    assert!(msvc::version("10.0.22621.0") < msvc::version("10.0.22621.1"));
}

/// The folders of a whole SDK version for `arch`, relative to the SDK's root.
fn sdk_version(version: &str, arch: &str) -> Vec<String> {
    let mut folders = Vec::new();
    for part in ["ucrt", "um", "shared"] {
        folders.push(format!("Include/{}/{}", version, part));
    }
    for part in ["ucrt", "um"] {
        folders.push(format!("Lib/{}/{}/{}", version, part, arch));
    }
    folders
}

fn sdk_expected(root: &std::path::Path, version: &str, arch: &str) -> msvc::Folders {
    let include = root.join("Include").join(version);
    let lib = root.join("Lib").join(version);
    msvc::Folders {
        include: vec![include.join("ucrt"), include.join("um"), include.join("shared")],
        lib: vec![lib.join("ucrt").join(arch), lib.join("um").join(arch)],
    }
}

#[test]
fn the_newest_sdk_complete_for_the_target_is_chosen() {
    let whole = |version: &str, arch: &str| sdk_version(version, arch);
    let without = |version: &str, arch: &str, left_out: &str| {
        let mut folders = sdk_version(version, arch);
        folders.retain(|folder| {
            !folder.ends_with(left_out) && !folder.contains(&format!("/{}/", left_out))
        });
        folders
    };
    // (folders, target's architecture, the version chosen)
    let cases: Vec<(Vec<String>, &str, Option<&str>)> = vec![
        (
            [whole("10.0.19041.0", "x64"), whole("10.0.22621.0", "x64")].concat(),
            "x64",
            Some("10.0.22621.0"),
        ),
        // A later version's headers without its libraries, or without one folder, is passed over.
        (
            [whole("10.0.22621.0", "x64"), vec!["Include/10.0.26100.0/ucrt".into()]].concat(),
            "x64",
            Some("10.0.22621.0"),
        ),
        (
            [whole("10.0.19041.0", "x64"), without("10.0.22621.0", "x64", "shared")].concat(),
            "x64",
            Some("10.0.19041.0"),
        ),
        (
            [whole("10.0.19041.0", "x64"), without("10.0.22621.0", "x64", "um")].concat(),
            "x64",
            Some("10.0.19041.0"),
        ),
        // By number: 10240 is newer than 9999.
        (
            [whole("10.0.10240.0", "x86"), whole("10.0.9999.0", "x86")].concat(),
            "x86",
            Some("10.0.10240.0"),
        ),
        // Libraries for another machine only.
        (whole("10.0.22621.0", "x64"), "arm64", None),
        (
            [whole("10.0.22621.0", "x64"), whole("10.0.19041.0", "arm64")].concat(),
            "arm64",
            Some("10.0.19041.0"),
        ),
        // Folders that are not versions.
        (vec!["Include/wdf/ucrt".into(), "Lib/wdf/ucrt/x64".into()], "x64", None),
        (vec![], "x64", None),
    ];
    for (i, (folders, arch, expected)) in cases.iter().enumerate() {
        let folders: Vec<&str> = folders.iter().map(|f| f.as_str()).collect();
        let root = tree(&format!("sdk-{}", i), &folders, &[]);
        let got = msvc::sdk_folders(&root, arch);
        let want = expected.map(|version| sdk_expected(&root, version, arch));
        fs::remove_dir_all(&root).unwrap();
        assert_eq!(got, want, "case {}: {:?} for {}", i, folders, arch);
    }
}

#[test]
fn the_sdk_is_found_where_recorded_else_in_program_files() {
    let mut folders = Vec::new();
    for root in ["recorded", "x86/Windows Kits/10", "programs/Windows Kits/10"] {
        for folder in sdk_version(&format!("10.0.{}.0", root.len()), "x64") {
            folders.push(format!("{}/{}", root, folder));
        }
    }
    folders.push("partial/Include/10.0.30000.0/ucrt".into());
    let folders: Vec<&str> = folders.iter().map(|f| f.as_str()).collect();
    let base = tree("sdk-roots", &folders, &[]);
    let recorded = base.join("recorded");
    let partial = base.join("partial");
    let x86 = base.join("x86");
    let programs = base.join("programs");
    let nothing = base.join("nothing");
    let in_x86 = x86.join("Windows Kits").join("10");
    let in_programs = programs.join("Windows Kits").join("10");
    let cases = [
        (Some(&recorded), vec![x86.clone(), programs.clone()], Some(&recorded)),
        // A recorded root without a whole version, or that is not there.
        (Some(&partial), vec![x86.clone(), programs.clone()], Some(&in_x86)),
        (Some(&nothing), vec![nothing.clone(), programs.clone()], Some(&in_programs)),
        (None, vec![x86.clone(), programs.clone()], Some(&in_x86)),
        (None, vec![programs.clone(), x86.clone()], Some(&in_programs)),
        (None, vec![nothing.clone()], None),
        (None, vec![], None),
    ];
    let mut results = Vec::new();
    for (recorded, programs, _) in &cases {
        results.push(msvc::find_sdk(recorded.map(|p| p.as_path()), programs, "x64"));
    }
    for ((recorded, programs, expected), got) in cases.iter().zip(results) {
        let want = expected.map(|root| {
            let version =
                format!("10.0.{}.0", root.strip_prefix(&base).unwrap().to_string_lossy().len());
            sdk_expected(root, &version, "x64")
        });
        assert_eq!(got, want, "{:?} then {:?}", recorded, programs);
    }
    fs::remove_dir_all(&base).unwrap();
}

#[test]
fn msvc_folders_are_beside_the_compiler() {
    let tools = "VC/Tools/MSVC/14.40.33807";
    let base = tree(
        "msvc-folders",
        &[
            &format!("{}/include", tools),
            &format!("{}/lib/x64", tools),
            &format!("{}/lib/arm64", tools),
            "flat/include",
            "flat/lib/x64",
        ],
        &[
            &format!("{}/bin/Hostx64/x64/cl.exe", tools),
            &format!("{}/bin/HostX86/x86/cl.exe", tools),
            &format!("{}/bin/Hostx64/arm64/cl.exe", tools),
            "flat/cl.exe",
            "flat/bin/cl.exe",
            "flat/tools/x64/x64/cl.exe",
        ],
    );
    let at = base.join(tools);
    let folders = |arch: &str| msvc::Folders {
        include: vec![at.join("include")],
        lib: vec![at.join("lib").join(arch)],
    };
    let cases = [
        (format!("{}/bin/Hostx64/x64/cl.exe", tools), "x64", Some(folders("x64"))),
        (format!("{}/bin/Hostx64/arm64/cl.exe", tools), "arm64", Some(folders("arm64"))),
        // The host's folder by any case; but no libraries for x86 in this installation.
        (format!("{}/bin/HostX86/x86/cl.exe", tools), "x86", None),
        (format!("{}/bin/HostX86/x86/cl.exe", tools), "x64", Some(folders("x64"))),
        // Not in the layout of the tools.
        ("flat/cl.exe".to_string(), "x64", None),
        ("flat/bin/cl.exe".to_string(), "x64", None),
        ("flat/tools/x64/x64/cl.exe".to_string(), "x64", None),
        ("cl.exe".to_string(), "x64", None),
    ];
    let mut results = Vec::new();
    for (cl, arch, _) in &cases {
        let cl = if cl.contains('/') { base.join(cl) } else { std::path::PathBuf::from(cl) };
        results.push(msvc::msvc_folders(&cl, arch));
    }
    fs::remove_dir_all(&base).unwrap();
    for ((cl, arch, expected), got) in cases.iter().zip(results) {
        assert_eq!(&got, expected, "{} for {}", cl, arch);
    }
}

#[test]
fn include_and_lib_list_msvc_then_the_sdk() {
    let paths = |list: &[&str]| list.iter().map(std::path::PathBuf::from).collect::<Vec<_>>();
    let tools =
        msvc::Folders { include: paths(&["C:\\VC\\include"]), lib: paths(&["C:\\VC\\lib\\x64"]) };
    let sdk = msvc::Folders {
        include: paths(&["C:\\Kits\\ucrt", "C:\\Kits\\um", "C:\\Kits\\shared"]),
        lib: paths(&["C:\\Kits\\ucrt\\x64", "C:\\Kits\\um\\x64"]),
    };
    let expected = vec![
        ("INCLUDE".into(), "C:\\VC\\include;C:\\Kits\\ucrt;C:\\Kits\\um;C:\\Kits\\shared".into()),
        ("LIB".into(), "C:\\VC\\lib\\x64;C:\\Kits\\ucrt\\x64;C:\\Kits\\um\\x64".into()),
    ];
    assert_eq!(tools.environment(&sdk), expected);
    let none = msvc::Folders::default();
    assert_eq!(
        none.environment(&none),
        vec![("INCLUDE".into(), "".into()), ("LIB".into(), "".into())]
    );
}
