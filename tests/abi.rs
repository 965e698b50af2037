//! The Rust mirror of the C ABI names the same numbers as `abi.h`, which the C++ side checks
//! against its own types when it compiles.

#[allow(dead_code)]
#[path = "../hosts/compiler/abi.rs"]
mod abi;

/// Every `#define TG_NAME VALUE` of abi.h, with the `u` of unsigned values dropped.
fn defines() -> Vec<(String, i64)> {
    let header = include_str!("../hosts/compiler/abi.h");
    header
        .lines()
        .filter_map(|line| {
            let mut words = line.strip_prefix("#define TG_")?.split_whitespace();
            let name = words.next()?.to_string();
            let value = words.next()?.trim_end_matches('u').parse().ok()?;
            Some((name, value))
        })
        .collect()
}

#[test]
fn the_rust_constants_are_those_of_abi_h() {
    let rust: &[(&str, i64)] = &[
        ("NONE", i64::from(abi::NONE)),
        ("ABI_VERSION", i64::from(abi::ABI_VERSION)),
        ("KIND_GROUP", i64::from(abi::KIND_GROUP)),
        ("KIND_IDENT", i64::from(abi::KIND_IDENT)),
        ("KIND_PUNCT", i64::from(abi::KIND_PUNCT)),
        ("KIND_LITERAL", i64::from(abi::KIND_LITERAL)),
        ("DELIMITER_PARENTHESIS", i64::from(abi::DELIMITER_PARENTHESIS)),
        ("DELIMITER_BRACE", i64::from(abi::DELIMITER_BRACE)),
        ("DELIMITER_BRACKET", i64::from(abi::DELIMITER_BRACKET)),
        ("DELIMITER_NONE", i64::from(abi::DELIMITER_NONE)),
        ("SPACING_JOINT", i64::from(abi::SPACING_JOINT)),
        ("SPACING_ALONE", i64::from(abi::SPACING_ALONE)),
        ("SPAN_CALL_SITE", i64::from(abi::SPAN_CALL_SITE)),
        ("ENTRY_STABLE", i64::from(abi::ENTRY_STABLE)),
        ("ENTRY_BETA", i64::from(abi::ENTRY_BETA)),
        ("ENTRY_NIGHTLY", i64::from(abi::ENTRY_NIGHTLY)),
        ("ENTRY_SINCE", i64::from(abi::ENTRY_SINCE)),
        ("ENTRY_BEFORE", i64::from(abi::ENTRY_BEFORE)),
        ("ENTRY_NOT", i64::from(abi::ENTRY_NOT)),
        ("ENTRY_ANY", i64::from(abi::ENTRY_ANY)),
        ("ENTRY_ALL", i64::from(abi::ENTRY_ALL)),
        ("ENTRY_ATTR", i64::from(abi::ENTRY_ATTR)),
        ("ENTRY_CFG", i64::from(abi::ENTRY_CFG)),
        ("ENTRY_GATED", i64::from(abi::ENTRY_GATED)),
        ("ENTRIES", i64::from(abi::ENTRIES)),
        ("STATUS_OK", i64::from(abi::STATUS_OK)),
        ("STATUS_BAD_CALL", i64::from(abi::STATUS_BAD_CALL)),
    ];
    let header = defines();
    for (name, value) in rust {
        let found = header.iter().find(|(n, _)| n == name).map(|(_, v)| *v);
        assert_eq!(found, Some(*value), "TG_{}", name);
    }
    // Nothing in the header is left without its Rust name.
    for (name, _) in &header {
        assert!(rust.iter().any(|(n, _)| n == name), "abi.rs has no {}", name);
    }
}

/// The fields of `typedef struct NAME { ... } NAME;` in abi.h, in order, as (name, Rust type):
/// the C types spelled as abi.rs spells them.
fn c_fields(name: &str) -> Vec<(String, String)> {
    let header = include_str!("../hosts/compiler/abi.h");
    let start = header.find(&format!("typedef struct {} {{", name)).expect(name);
    let body = &header[start..header[start..].find('}').unwrap() + start];
    // Comments go first: a field's comment may hold parentheses and semicolons.
    let mut text = String::new();
    let mut rest = body;
    while let Some(open) = rest.find("/*") {
        text.push_str(&rest[..open]);
        rest = &rest[open + rest[open..].find("*/").unwrap() + 2..];
    }
    text.push_str(rest);
    let text = &text[text.find('{').unwrap() + 1..];
    text.split(';')
        .map(|field| field.split_whitespace().collect::<Vec<_>>().join(" "))
        .filter(|field| !field.is_empty())
        .map(|field| match field.find("(*") {
            // `RET (*NAME)(TYPE NAME, ...)`
            Some(open) => {
                let close = open + field[open..].find(')').unwrap();
                let params: Vec<String> = field[close + 2..field.len() - 1]
                    .split(',')
                    .map(|p| {
                        let p = p.trim();
                        let ty = p[..p.rfind([' ', '*']).unwrap() + 1].trim();
                        if p.ends_with(" ctx") { "Ctx".to_string() } else { rust_type(ty) }
                    })
                    .collect();
                let ret = rust_type(field[..open].trim());
                let ret = if ret == "()" { String::new() } else { format!(" -> {}", ret) };
                let ty = format!("extern \"C\" fn({}){}", params.join(", "), ret);
                (field[open + 2..close].to_string(), ty)
            }
            None => {
                let split = field.rfind([' ', '*']).unwrap() + 1;
                (field[split..].to_string(), rust_type(field[..split].trim()))
            }
        })
        .collect()
}

fn rust_type(c: &str) -> String {
    let c = c.replace(" *", "*");
    match c.as_str() {
        "void" => "()",
        "void*" => "*mut c_void",
        "const tg_u8*" => "*const u8",
        "tg_u8" => "u8",
        "tg_u32" => "u32",
        "tg_i32" => "i32",
        "tg_i64" => "i64",
        "tg_usize" => "usize",
        "tg_handle" => "Handle",
        "tg_str" => "Str",
        "tg_tree_info*" => "*mut TreeInfo",
        other => panic!("abi.h type with no Rust spelling here: {}", other),
    }
    .to_string()
}

/// The fields of `pub struct NAME { ... }` in abi.rs, in order, with `Ctx` spelled out where
/// the struct uses the alias.
fn rust_fields(name: &str) -> Vec<(String, String)> {
    let source = include_str!("../hosts/compiler/abi.rs");
    let start = source.find(&format!("pub struct {} {{", name)).expect(name);
    let body = &source[start..start + source[start..].find("\n}").unwrap()];
    body.lines()
        .skip(1)
        .filter_map(|line| line.trim().strip_prefix("pub "))
        .map(|field| {
            let (name, ty) = field.split_once(": ").unwrap();
            let ty = ty.trim_end_matches(',');
            let ty = if ty == "Ctx" { "*mut c_void" } else { ty };
            (name.to_string(), ty.to_string())
        })
        .collect()
}

// Two callbacks of one type swapped, or a field added on one side only, would pass the size
// check the library makes: the fields are compared one by one, in order.
#[test]
fn the_rust_structs_have_the_fields_of_abi_h_in_its_order() {
    for (c, rust) in [("tg_str", "Str"), ("tg_tree_info", "TreeInfo"), ("tg_host", "Host")] {
        let header = c_fields(c);
        assert!(header.len() >= 2, "{} has fields", c);
        assert_eq!(rust_fields(rust), header, "{} against {}", rust, c);
    }
}

/// The library's answer to out of memory is an internal error as the host writes its own.
#[test]
fn the_library_writes_the_internal_error_as_the_host_does() {
    let library = include_str!("../src/macro/lib.hpp");
    let declaration = "constexpr const char* kOutOfMemory = \"";
    let start = library.find(declaration).expect("lib.hpp declares kOutOfMemory");
    let message = &library[start + declaration.len()..];
    let message = &message[..message.find('"').expect("kOutOfMemory ends")];
    assert_eq!(message, format!("{}out of memory", abi::INTERNAL_ERROR));
}
