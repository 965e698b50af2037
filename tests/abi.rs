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
        ("ENTRIES", i64::from(abi::ENTRIES)),
        ("STATUS_OK", i64::from(abi::STATUS_OK)),
        ("STATUS_OUT_OF_MEMORY", i64::from(abi::STATUS_OUT_OF_MEMORY)),
        ("STATUS_BAD_CALL", i64::from(abi::STATUS_BAD_CALL)),
        ("STATUS_FAILED", i64::from(abi::STATUS_FAILED)),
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
