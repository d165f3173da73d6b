#pragma once
#include "costs/CostLogRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// Splits the bytes of a cost log into records, the same way for the sums,
// the bill and the merge: a field is the bytes up to the next ';'; a fourth
// field holding the scrambled marker byte makes a record of twelve fields,
// else it has eleven; a record whose first field is the plain "default" is
// stored unscrambled.
class CCostLogReader
{
  public:
    enum class Result
    {
        Record,    // `record` holds the next record
        End,       // no whole record is left; a record that breaks off at the end is not used
        Damaged,   // a field longer than any writer makes, not one broken off: not a cost log
        Unreadable // the file could not be opened or read
    };

    // Longer fields are not read: the writer never makes one.
    static constexpr size_t kMaxFieldBytes = CCostLogRecord::kMaxFieldBytes;

    // Names the file to read.
    struct File
    {
        std::string path;
    };

    // Reads a log held in memory.
    explicit CCostLogReader(std::string_view data) : m_data(data) {}
    // Reads the file a block at a time, so a log of any length takes the
    // same memory; a record's `raw` then lasts until the next call.
    explicit CCostLogReader(const File& file);

    // A record torn in the middle of the log (a writer killed on its way,
    // a damaged disk, an older writer's name or number that kept a ';' and
    // so spilled fields behind its record) is stepped over: the reading
    // takes up again at the next whole record. So is a run of zero bytes,
    // which no writer makes, with what is left of the records around it,
    // however long the run and wherever it lies in the file's blocks.
    Result Next(CCostLogRecord& record);
    // How many torn records were stepped over so far.
    uint64_t TornRecords() const { return m_tornRecords; }

    // Where the next record begins, counted from the start of the log or data.
    uint64_t Offset() const { return m_base + m_pos; }
    // Goes on at that offset of the file, which a record began at.
    bool Seek(uint64_t offset);

  private:
    struct FileCloser
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // Makes sure a whole record and the stretch behind it are in the
    // buffer unless the file ends first.
    bool Fill();
    static constexpr size_t kMaxFields = CCostLogRecord::kFieldCount + 1;
    // The ';' behind each field of a record that ends within the 128 bytes
    // at `begin`, which must all be there; false for a longer record.
    // kindEnd: a field of the record ends in the last letter of a kind
    // field, as one does that swallowed the start of another record.
    // zero: a byte of the record is zero.
    static bool ShortEnds(const char* begin, size_t (&ends)[kMaxFields], bool& marker,
                          bool& kindEnd, bool& zero);
    // Finds the fields of the record at `begin` and its length: SplitShort
    // those of a record that ends within 128 bytes that are all there,
    // SplitLong those of any other. marker: a record of the current layout.
    // Both give the ';' behind each field in `ends`.
    static bool SplitShort(const char* begin, CCostLogRecord& record, size_t& length, bool& marker,
                           bool& kindEnd, bool& zero, size_t (&ends)[kMaxFields]);
    // Damaged: `length` is where the field that proved too long reached by then.
    static Result SplitLong(const char* begin, size_t left, CCostLogRecord& record, size_t& length,
                            bool& marker, size_t (&ends)[kMaxFields]);
    // At a zero byte of the record at the current position: goes on behind
    // the zeros, at the next whole record. Torn are the record the zeros
    // began in and, when bytes of one are left behind them, the one they
    // ended in; false when the file cannot be read.
    bool StepOverZeros();

    std::string_view m_data;
    size_t m_pos = 0;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::unique_ptr<char[]> m_buffer;
    size_t m_bufferBytes = 0;
    uint64_t m_base = 0; // the offset of m_data in the file
    bool m_atEnd = true; // no more bytes to read into the buffer
    bool m_failed = false;
    uint64_t m_tornRecords = 0;
};
