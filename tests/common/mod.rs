//! The compiler these tests are built with, as scripts/test-rust reads it from `rustc -vV` and
//! passes it in `TOOLGATE_EXPECT` ("stable 1.95.0", "beta 1.96.0", "nightly 1.97.0 2026-05-20",
//! "dev 1.97.0"). The crate's build step reads the same output on its own; the tests compare
//! what the macros decided with this independent reading.
#![allow(dead_code)]

#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Channel {
    Stable,
    Beta,
    Nightly,
    Dev,
}

#[derive(Clone, Copy, Debug)]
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

pub fn expected() -> Compiler {
    let text = option_env!("TOOLGATE_EXPECT").expect(
        "TOOLGATE_EXPECT is not set: run scripts/test-rust, which reads it from `rustc -vV`",
    );
    parse(text).unwrap_or_else(|| panic!("TOOLGATE_EXPECT={:?} is not understood", text))
}

fn parse(text: &str) -> Option<Compiler> {
    let mut words = text.split_whitespace();
    let channel = match words.next()? {
        "stable" => Channel::Stable,
        "beta" => Channel::Beta,
        "nightly" => Channel::Nightly,
        "dev" => Channel::Dev,
        _ => return None,
    };
    let mut numbers = words.next()?.split('.');
    if numbers.next()? != "1" {
        return None;
    }
    let minor = numbers.next()?.parse().ok()?;
    let patch = numbers.next()?.parse().ok()?;
    let date = match words.next() {
        Some(d) => {
            let mut parts = d.split('-');
            Some((parts.next()?.parse().ok()?, parts.next()?.parse().ok()?, parts.next()?.parse().ok()?))
        }
        None => None,
    };
    if (channel == Channel::Nightly) != date.is_some() {
        return None;
    }
    Some(Compiler { channel, minor, patch, date })
}
