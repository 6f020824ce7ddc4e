#pragma once

namespace vesk {

class I_VeskDevice;
class I_VeskCollection;
class TextFile;

// The CSV export of a saved result (CsvExportPath of its path), replacing an earlier one: the
// program version, the drive text, then one section per test of the source's current result.
// Lines end in CR LF. False when the file could not be written; the file's name and the system's
// reason are then reported once (LogFileError), as the saved result is complete without it.
bool WriteCsvExport(I_VeskDevice* device, I_VeskCollection* source, const char* savedPath);

// One test's section: its title, the parameter line stored with it, the column names and a row per
// result entry, then three empty lines (those alone when the result does not hold the test).
// Values are the unsigned results printed as signed decimals, 0 where the test has none.
void WriteCsvSection(TextFile& file, I_VeskCollection* source, const char* key, const char* title);

}  // namespace vesk
