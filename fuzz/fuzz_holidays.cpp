// The holiday reader over any bytes; it reads files, so the input goes to one.
#include "tariffs/HolidayList.h"

#include "platform/base/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/dalvano-fuzz-holidays-" + std::to_string(::getpid());
    if (!platform::AtomicReplace(path, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    CHolidayList list;
    list.LoadFile(path);
    for (size_t i = 0; i < list.GetCount(); ++i)
        list.IsHoliday(list.GetAt(i));
    return 0;
}
