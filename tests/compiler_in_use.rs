//! How the tests learn which compiler they run on (tests/common): what `rustc -vV` prints,
//! the `TOOLGATE_EXPECT` override, the nightly's date, and the compiler's stamp in the test
//! executable that the reading is checked against.

mod common;

use common::{Channel, Compiler};

fn compiler(channel: Channel, minor: u16, patch: u16, date: Option<(u16, u8, u8)>) -> Compiler {
    Compiler { channel, minor, patch, date }
}

/// `rustc -vV` as a rustup toolchain prints it, with the given release and commit lines.
fn version_output(release: &str, hash: &str, date: &str) -> String {
    format!(
        "rustc {release}\nbinary: rustc\ncommit-hash: {hash}\ncommit-date: {date}\n\
         host: x86_64-unknown-linux-gnu\nrelease: {release}\nLLVM version: 22.1.2\n",
        release = release,
        hash = hash,
        date = date,
    )
}

const HASH: &str = "59807616e1fa2540724bfbac14d7976d7e4a3860";

#[test]
fn version_output_is_read_by_release_and_commit_date() {
    use Channel::*;
    let cases: &[(&str, &str, Compiler)] = &[
        ("1.95.0", "2026-04-14", compiler(Stable, 95, 0, None)),
        ("1.63.0", "unknown", compiler(Stable, 63, 0, None)),
        ("1.80.1", "2024-08-07", compiler(Stable, 80, 1, None)),
        ("1.96.0-beta.3", "2026-05-01", compiler(Beta, 96, 0, None)),
        ("1.96.0-beta.12", "2026-05-01", compiler(Beta, 96, 0, None)),
        ("1.96.0-beta", "2026-05-01", compiler(Beta, 96, 0, None)),
        // A nightly is named after the day that follows its commit.
        ("1.97.0-nightly", "2026-05-19", compiler(Nightly, 97, 0, Some((2026, 5, 20)))),
        ("1.97.0-nightly", "2026-05-31", compiler(Nightly, 97, 0, Some((2026, 6, 1)))),
        ("1.77.0-nightly", "2023-12-31", compiler(Nightly, 77, 0, Some((2024, 1, 1)))),
        ("1.78.0-nightly", "2024-02-28", compiler(Nightly, 78, 0, Some((2024, 2, 29)))),
        // A nightly without a commit date is a development build.
        ("1.97.0-nightly", "unknown", compiler(Dev, 97, 0, None)),
        ("1.97.0-nightly", "", compiler(Dev, 97, 0, None)),
        ("1.97.0-dev", "2026-05-19", compiler(Dev, 97, 0, None)),
    ];
    let wrong: Vec<_> = cases
        .iter()
        .map(|&(release, date, expected)| {
            (
                release,
                date,
                common::from_version_output(&version_output(release, HASH, date)),
                expected,
            )
        })
        .filter(|(_, _, got, expected)| got.as_ref() != Ok(expected))
        .collect();
    assert!(wrong.is_empty(), "(release, commit date, read, expected) {:#?}", wrong);
}

#[test]
fn version_output_that_names_no_known_compiler_is_refused() {
    let cases = [
        ("2.0.0", "no major version 2"),
        ("1.95", "no patch number"),
        ("1.95.0.1", "a fourth number"),
        ("1.x.0", "not a number"),
        ("1.95.0-rc.1", "an unknown channel"),
        ("1.96.0-beta.", "a beta without its number"),
        ("1.96.0-beta.x", "a beta numbered by letters"),
        ("1.97.0-nightly-2", "text after nightly"),
    ];
    for (release, why) in cases {
        let read = common::from_version_output(&version_output(release, HASH, "2026-05-19"));
        assert!(read.is_err(), "{} ({}) was read as {:?}", release, why, read);
    }
    let no_release = "rustc 1.95.0\nbinary: rustc\ncommit-date: 2026-04-14\n";
    assert_eq!(common::from_version_output(no_release), Err("no `release:` line".to_string()));
}

#[test]
fn debians_version_output_is_read() {
    // Debian's rustc 1.63 knows neither its commit nor its date.
    let debian = "rustc 1.63.0\nbinary: rustc\ncommit-hash: unknown\ncommit-date: unknown\n\
                  host: x86_64-unknown-linux-gnu\nrelease: 1.63.0\nLLVM version: 14.0.6\n";
    assert_eq!(common::from_version_output(debian), Ok(compiler(Channel::Stable, 63, 0, None)));
}

#[test]
fn the_override_names_a_compiler_in_four_forms() {
    use Channel::*;
    let valid = [
        ("stable 1.95.0", compiler(Stable, 95, 0, None)),
        ("beta 1.96.0", compiler(Beta, 96, 0, None)),
        ("nightly 1.97.0 2026-05-20", compiler(Nightly, 97, 0, Some((2026, 5, 20)))),
        ("  dev   1.97.0 ", compiler(Dev, 97, 0, None)),
    ];
    for (text, expected) in valid {
        assert_eq!(common::parse_expectation(text), Some(expected), "{:?}", text);
    }
    let invalid = [
        "",
        "stable",
        "Stable 1.95.0",
        "stable 1.95",
        "stable 2.95.0",
        "stable 1.95.0 2026-05-20",
        "nightly 1.97.0",
        "nightly 1.97.0 2026-02-30",
        "nightly 1.97.0 2026-13-01",
        "nightly 1.97.0 2026-05-20 extra",
        "beta 1.96.0-beta.3",
    ];
    for text in invalid {
        assert_eq!(common::parse_expectation(text), None, "{:?}", text);
    }
}

#[test]
fn next_day_crosses_months_years_and_leap_days() {
    let cases = [
        ((2026, 5, 19), (2026, 5, 20)),
        ((2026, 4, 30), (2026, 5, 1)),
        ((2026, 1, 31), (2026, 2, 1)),
        ((2026, 12, 31), (2027, 1, 1)),
        ((2023, 2, 28), (2023, 3, 1)),
        ((2024, 2, 28), (2024, 2, 29)),
        ((2024, 2, 29), (2024, 3, 1)),
        ((2100, 2, 28), (2100, 3, 1)),
        ((2000, 2, 28), (2000, 2, 29)),
    ];
    for (day, next) in cases {
        assert_eq!(common::next_day(day), next, "after {:?}", day);
    }
}

#[test]
fn the_stamp_is_found_among_other_bytes() {
    let stamp = "rustc version 1.95.0 (59807616e 2026-04-14)";
    let cases: &[(&[u8], Option<&str>)] = &[
        (
            b"\x7fELF\0\0GCC: (Debian 12.2.0-14+deb12u1) 12.2.0\0\
              rustc version 1.95.0 (59807616e 2026-04-14)\0",
            Some(stamp),
        ),
        // Text that begins the same way but is not a stamp is passed over.
        (
            b"rustc version \0rustc version 1.95.0\0rustc version 1.95.0 (59807616e 2026-04-14)\0",
            Some(stamp),
        ),
        (
            b"rrustc version 1.97.0-nightly (e50aa6fba 2026-05-19)\0",
            Some("rustc version 1.97.0-nightly (e50aa6fba 2026-05-19)"),
        ),
        (b"rustc version 1.95.0 (59807616e 2026-04-14)", None),
        (b"rustc version 1.95.0 (not-a-hash 2026-04-14)\0", None),
        (b"rustc version 1.95.0 (59807616e)\0", None),
        (b"GCC: (Debian 12.2.0-14+deb12u1) 12.2.0\0", None),
        (b"", None),
    ];
    for &(bytes, expected) in cases {
        assert_eq!(
            common::find_stamp(bytes).as_deref(),
            expected,
            "in {:?}",
            String::from_utf8_lossy(bytes)
        );
    }
}

#[test]
fn the_stamp_must_name_the_commit_that_rustc_reports() {
    let stamp = "rustc version 1.95.0 (59807616e 2026-04-14)";
    let cases = [
        (version_output("1.95.0", HASH, "2026-04-14"), true),
        // A simulated version changes the release, not the commit.
        (version_output("1.96.0-beta.3", HASH, "2026-04-14"), true),
        (
            version_output(
                "1.97.0-nightly",
                "e50aa6fba4e63ab34c72bf9acfd2c307c1155d1a",
                "2026-05-19",
            ),
            false,
        ),
        (version_output("1.95.0", "5980761", "2026-04-14"), false),
        // A compiler that does not know its commit cannot be told apart by it.
        (version_output("1.63.0", "unknown", "unknown"), true),
    ];
    for (output, matches) in &cases {
        assert_eq!(common::stamp_matches(stamp, output), *matches, "{}", output);
    }
}
