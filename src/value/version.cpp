#include "version.hpp"

namespace toolgate::bound {
namespace {

template <class T>
Ordering order(const T& a, const T& b) {
  if (a < b) return Ordering::Less;
  if (b < a) return Ordering::Greater;
  return Ordering::Equal;
}

}  // namespace

Ordering compare(const Version& version, const Bound& bound) {
  if (bound.kind == Bound::Kind::Nightly) {
    switch (version.channel.kind) {
      case Channel::Kind::Stable:
      case Channel::Kind::Beta: return Ordering::Less;
      case Channel::Kind::Nightly: return order(version.channel.date, bound.date);
      case Channel::Kind::Dev: return Ordering::Greater;
    }
  }
  if (version.minor != bound.release.minor) return order(version.minor, bound.release.minor);
  return order(version.patch, bound.release.patch.value_or(0));
}

}  // namespace toolgate::bound

namespace toolgate {

ChangePoints change_points(const Release& release) {
  ChangePoints out;
  const u32 minor = release.minor;
  out.at[out.count++] = ReleasePoint{minor, 0};
  out.at[out.count++] = ReleasePoint{minor + 1U, 0};
  if (release.patch) {
    out.at[out.count++] = ReleasePoint{minor, *release.patch};
    out.at[out.count++] = ReleasePoint{minor, *release.patch + 1U};
  }
  return out;
}

}  // namespace toolgate

// The compiler's version lines come from the build as two string macros and
// are read here while the library compiles: a line that cannot be read stops
// the build at one of these assertions, whose text the build step recognises
// by its first words and turns into a plain message.
#if !defined(TOOLGATE_RUSTC_RELEASE) || !defined(TOOLGATE_RUSTC_COMMIT_DATE)
#error \
    "the build must define TOOLGATE_RUSTC_RELEASE and TOOLGATE_RUSTC_COMMIT_DATE from `rustc -vV`"
#endif

namespace toolgate {
namespace {
constexpr version::Parsed kBuiltFor =
    version::read_release(TOOLGATE_RUSTC_RELEASE, TOOLGATE_RUSTC_COMMIT_DATE);
static_assert(kBuiltFor.fault != version::Fault::NoRelease,
              "toolgate-version-fault: release: " TOOLGATE_FAULT_RELEASE);
static_assert(kBuiltFor.fault != version::Fault::Suffix,
              "toolgate-version-fault: release: " TOOLGATE_FAULT_SUFFIX);
static_assert(kBuiltFor.fault != version::Fault::CommitDate,
              "toolgate-version-fault: commit-date: " TOOLGATE_FAULT_COMMIT_DATE);
}  // namespace

const Version COMPILER_VERSION = kBuiltFor.version;
}  // namespace toolgate
