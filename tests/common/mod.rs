//! The compiler these tests are built with, read when they run, independently of the crate's
//! build step: `expected()` asks the rustc that cargo used for its `-vV` and turns the
//! `release:` and `commit-date:` lines into a channel, a release number and, for a nightly, its
//! date. The tests compare what the macros decided with this reading.
//!
//! Which rustc: the one cargo takes, in cargo's order. `RUSTC` (or `CARGO_BUILD_RUSTC`) from
//! the environment, which the test process inherits from `cargo test`; otherwise `rustc` from
//! `PATH`, which under rustup is the proxy, and rustup's `RUSTUP_TOOLCHAIN` (inherited too)
//! picks the toolchain that cargo used. A simulated version (`RUSTC_OVERRIDE_VERSION_STRING`)
//! reaches that rustc in the same way. The answer is checked against the compiler's stamp in
//! the test executable where there is one (`rustc version 1.95.0 (59807616e 2026-04-14)`),
//! so a test never compares the macros with a different compiler than the one that ran them.
//!
//! `TOOLGATE_EXPECT` overrides all of this at run time: "stable 1.95.0", "beta 1.96.0",
//! "nightly 1.97.0 2026-05-20" or "dev 1.97.0", for a compiler the reading cannot find (one set
//! only in a cargo configuration file as `build.rustc`, say).
#![allow(dead_code)]

use std::ffi::OsString;
use std::process::Command;
use std::sync::Mutex;

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Channel {
    Stable,
    Beta,
    Nightly,
    Dev,
}

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Compiler {
    pub channel: Channel,
    pub minor: u16,
    pub patch: u16,
    /// The nightly's date (the toolchain's name, the commit date plus one day).
    pub date: Option<(u16, u8, u8)>,
}

impl Compiler {
    pub fn is(&self, channel: Channel) -> bool {
        self.channel == channel
    }
    /// `nightly` holds on nightly and development builds alike.
    pub fn nightly_or_dev(&self) -> bool {
        matches!(self.channel, Channel::Nightly | Channel::Dev)
    }
    pub fn at_least(&self, minor: u16, patch: u16) -> bool {
        (self.minor, self.patch) >= (minor, patch)
    }
    /// Ordered against a nightly date: stable and beta before every date, dev after every date.
    pub fn at_or_after_date(&self, date: (u16, u8, u8)) -> bool {
        match self.channel {
            Channel::Stable | Channel::Beta => false,
            Channel::Nightly => self.date.unwrap() >= date,
            Channel::Dev => true,
        }
    }
    pub fn stable_release(&self, minor: u16, patch: Option<u16>) -> bool {
        self.is(Channel::Stable) && self.minor == minor && patch.map_or(true, |p| p == self.patch)
    }
}

/// The compiler in use: `TOOLGATE_EXPECT` if set, or else what its rustc says of itself. Read
/// once per test executable.
pub fn expected() -> Compiler {
    static READ: Mutex<Option<Compiler>> = Mutex::new(None);
    let mut read = READ.lock().unwrap_or_else(|poisoned| poisoned.into_inner());
    *read.get_or_insert_with(read_compiler)
}

fn read_compiler() -> Compiler {
    if let Some(text) = std::env::var_os("TOOLGATE_EXPECT") {
        let text = text.to_string_lossy();
        return parse_expectation(&text)
            .unwrap_or_else(|| panic!("TOOLGATE_EXPECT={:?} is not understood", text));
    }
    let rustc = rustc();
    let shown = rustc.to_string_lossy().into_owned();
    let output = Command::new(&rustc).arg("-vV").output().unwrap_or_else(|e| {
        panic!("cannot run `{} -vV`: {} (set RUSTC or TOOLGATE_EXPECT)", shown, e)
    });
    let text = String::from_utf8_lossy(&output.stdout);
    assert!(
        output.status.success(),
        "`{} -vV` failed ({}):\n{}",
        shown,
        output.status,
        String::from_utf8_lossy(&output.stderr)
    );
    let compiler = from_version_output(&text)
        .unwrap_or_else(|e| panic!("`{} -vV`: {}; it printed:\n{}", shown, e, text));
    if let Some(stamp) = own_stamp() {
        assert!(
            stamp_matches(&stamp, &text),
            "these tests were built by `{}`, but `{} -vV` names another compiler:\n{}\
             set RUSTC to the compiler cargo uses, or TOOLGATE_EXPECT",
            stamp,
            shown,
            text
        );
    }
    compiler
}

/// The rustc that cargo runs, found as cargo finds it.
pub fn rustc() -> OsString {
    ["RUSTC", "CARGO_BUILD_RUSTC"]
        .iter()
        .filter_map(std::env::var_os)
        .find(|v| !v.is_empty())
        .unwrap_or_else(|| OsString::from("rustc"))
}

/// "CHANNEL 1.N.P [YYYY-MM-DD]", the form `TOOLGATE_EXPECT` takes.
pub fn parse_expectation(text: &str) -> Option<Compiler> {
    let mut words = text.split_whitespace();
    let channel = match words.next()? {
        "stable" => Channel::Stable,
        "beta" => Channel::Beta,
        "nightly" => Channel::Nightly,
        "dev" => Channel::Dev,
        _ => return None,
    };
    let (minor, patch) = release_number(words.next()?)?;
    let date = match words.next() {
        Some(d) => Some(parse_date(d)?),
        None => None,
    };
    if words.next().is_some() || (channel == Channel::Nightly) != date.is_some() {
        return None;
    }
    Some(Compiler { channel, minor, patch, date })
}

/// What `rustc -vV` says: `release: 1.N.P[-beta[.K] | -nightly | -dev]`, and for a nightly
/// the `commit-date:` line, whose next day names the toolchain. A nightly without a date (a
/// compiler built from source says `unknown`) is a development build.
pub fn from_version_output(text: &str) -> Result<Compiler, String> {
    let release = line_value(text, "release:").ok_or("no `release:` line")?;
    let (number, suffix) = match release.find('-') {
        Some(i) => (&release[..i], &release[i + 1..]),
        None => (release, ""),
    };
    let (minor, patch) =
        release_number(number).ok_or_else(|| format!("cannot read the release `{}`", release))?;
    let compiler = |channel, date| Compiler { channel, minor, patch, date };
    let beta_number = suffix
        .strip_prefix("beta.")
        .map(|k| !k.is_empty() && k.bytes().all(|b| b.is_ascii_digit()));
    match suffix {
        "" => Ok(compiler(Channel::Stable, None)),
        "beta" => Ok(compiler(Channel::Beta, None)),
        _ if beta_number == Some(true) => Ok(compiler(Channel::Beta, None)),
        "dev" => Ok(compiler(Channel::Dev, None)),
        "nightly" => match line_value(text, "commit-date:").and_then(parse_date) {
            Some(date) => Ok(compiler(Channel::Nightly, Some(next_day(date)))),
            None => Ok(compiler(Channel::Dev, None)),
        },
        _ => Err(format!("cannot read the channel of the release `{}`", release)),
    }
}

/// The rest of the first line that begins with `key`, trimmed.
fn line_value<'a>(text: &'a str, key: &str) -> Option<&'a str> {
    text.lines().find_map(|line| line.strip_prefix(key)).map(str::trim)
}

/// `1.N.P` as (N, P).
fn release_number(text: &str) -> Option<(u16, u16)> {
    let mut numbers = text.split('.');
    if numbers.next()? != "1" {
        return None;
    }
    let minor = numbers.next()?.parse().ok()?;
    let patch = numbers.next()?.parse().ok()?;
    if numbers.next().is_some() {
        return None;
    }
    Some((minor, patch))
}

/// `YYYY-MM-DD`, a day that exists.
fn parse_date(text: &str) -> Option<(u16, u8, u8)> {
    let mut parts = text.split('-');
    let date =
        (parts.next()?.parse().ok()?, parts.next()?.parse().ok()?, parts.next()?.parse().ok()?);
    if parts.next().is_some()
        || date.1 < 1
        || date.1 > 12
        || date.2 < 1
        || date.2 > days_in_month(date.0, date.1)
    {
        return None;
    }
    Some(date)
}

fn days_in_month(year: u16, month: u8) -> u8 {
    match month {
        2 if year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) => 29,
        2 => 28,
        4 | 6 | 9 | 11 => 30,
        _ => 31,
    }
}

pub fn next_day((year, month, day): (u16, u8, u8)) -> (u16, u8, u8) {
    if day < days_in_month(year, month) {
        (year, month, day + 1)
    } else if month < 12 {
        (year, month + 1, 1)
    } else {
        (year + 1, 1, 1)
    }
}

/// The compiler's stamp in this test executable, if it has one: rustc writes
/// `rustc version RELEASE (HASH DATE)` into the `.comment` section of ELF executables.
fn own_stamp() -> Option<String> {
    let exe = std::env::current_exe().ok()?;
    find_stamp(&std::fs::read(exe).ok()?)
}

/// The first `rustc version RELEASE (HASH DATE)` in `bytes` that ends with a NUL. The words
/// are put together here, so that this code's own text is not taken for a stamp.
pub fn find_stamp(bytes: &[u8]) -> Option<String> {
    let needle = ["rustc", "version", ""].join(" ");
    let needle = needle.as_bytes();
    let mut from = 0;
    while let Some(at) = bytes[from..].iter().position(|&b| b == needle[0]) {
        let rest = &bytes[from + at..];
        from += at + 1;
        if !rest.starts_with(needle) {
            continue;
        }
        let end = match rest.iter().position(|&b| b == 0) {
            Some(end) => end,
            None => continue,
        };
        if let Ok(stamp) = std::str::from_utf8(&rest[..end]) {
            if stamp_parts(stamp).is_some() {
                return Some(stamp.to_string());
            }
        }
    }
    None
}

/// (release, abbreviated commit hash) of a stamp `rustc version 1.95.0 (59807616e 2026-04-14)`.
fn stamp_parts(stamp: &str) -> Option<(&str, &str)> {
    let rest = stamp.strip_prefix("rustc version ")?;
    let (release, rest) = rest.split_once(" (")?;
    let (hash, rest) = rest.split_once(' ')?;
    let date = rest.strip_suffix(')')?;
    if release_number(release.split('-').next()?).is_none()
        || hash.is_empty()
        || !hash.bytes().all(|b| b.is_ascii_hexdigit())
        || parse_date(date).is_none()
    {
        return None;
    }
    Some((release, hash))
}

/// Whether the stamp names the compiler whose `-vV` output this is: the same commit. (The
/// commit hash is the compiler's own; a simulated version changes the release, not the hash.)
pub fn stamp_matches(stamp: &str, version_output: &str) -> bool {
    match (stamp_parts(stamp), line_value(version_output, "commit-hash:")) {
        (Some((_, short)), Some(full))
            if full.bytes().all(|b| b.is_ascii_hexdigit()) && !full.is_empty() =>
        {
            full.starts_with(short)
        }
        // A compiler that does not know its commit cannot be compared by it.
        _ => true,
    }
}
