// The holiday reader over any bytes, straight from memory.
#include "tariffs/HolidayList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHolidayList list;
    list.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (size_t i = 0; i < list.GetCount(); ++i)
        list.IsHoliday(list.GetAt(i));
    return 0;
}
