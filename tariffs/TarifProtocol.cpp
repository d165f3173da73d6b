#include "tariffs/TarifProtocol.h"

#include "platform/archive/ArchiveReader.h"
#include "platform/archive/ArchiveWriter.h"

#include <cmath>

namespace
{
enum DateState
{
    kDateValid = 0,
    kDateInvalid = 1,
    kDateEmpty = 2
};
} // namespace

void CTarifProtocol::SetResetDay(int day)
{
    m_nResetDay = day < 1 ? 1 : (day > 31 ? 31 : day);
}

void CTarifProtocol::Serialize(platform::ArchiveWriter& archive) const
{
    archive.WriteI32(kDateValid);
    archive.WriteDouble(m_datePeriod);
    archive.WriteI32(m_nOnlineMinutes);
    archive.WriteI32(m_nResetDay);
    archive.WriteI32(m_nCalls);
}

bool CTarifProtocol::Serialize(platform::ArchiveReader& archive)
{
    const int32_t state = archive.ReadI32();
    const double date = archive.ReadDouble();
    const int32_t minutes = archive.ReadI32();
    const int32_t resetDay = archive.ReadI32();
    const int32_t calls = archive.ReadI32();
    if (!archive.Ok() || state < kDateValid || state > kDateEmpty)
        return false;
    // a date that is no number, or no day of years 100..9999, is damage
    if (state == kDateValid && (!std::isfinite(date) || date < -657434.0 || date > 2958466.0))
        return false;
    m_datePeriod = state == kDateValid ? date : 0.0;
    // through the setters, so a damaged day or count stays in its range
    SetOnlineMinutes(minutes);
    SetResetDay(resetDay);
    SetCalls(calls);
    return true;
}
