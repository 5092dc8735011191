// A printer's supply (a toner, a drum, a waste box) as a status report shows
// it, whichever way the printer was asked: its name and kind are the
// printer's own words, its level is already read for a user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// The most supplies a report lists: a printer with more is not one this
// program serves, and the printer's list is untrusted.
inline constexpr std::size_t kMaxSuppliesShown = 32;

struct PrinterSupply {
    enum class Level {
        Percent,        // `percent` holds it
        Unknown,        // the printer does not know it
        SomeRemaining,  // something is left (for a receptacle: some room)
        NotReported,    // the printer keeps no level for it
    };

    std::string name;  // as the printer gave it; empty when it gave none
    std::string kind;  // in words ("toner", "waste toner"); empty when not reported
    Level level = Level::NotReported;
    int percent = 0;   // of its capacity, 0 to 100, for Level::Percent
    // A receptacle fills up as the printer works (a waste toner box): its
    // level is how full it is, not how much is left.
    bool fills_up = false;

    bool operator==(const PrinterSupply&) const = default;
};

// A level that is no amount, as RFC 3805's prtMarkerSuppliesLevel gives
// it and IPP's marker-levels repeat it: -1 (other: no level is kept) is
// not reported, -3 some remaining; -2, and any other number that is no
// amount, unknown.
constexpr PrinterSupply::Level special_supply_level(std::int64_t level)
{
    switch (level) {
    case -1: return PrinterSupply::Level::NotReported;
    case -3: return PrinterSupply::Level::SomeRemaining;
    default: return PrinterSupply::Level::Unknown;
    }
}

}  // namespace qv
