// Text from a person or an application inside the job's PJL lines: the printer-safe filter on
// every code page the platform offers, and the sample printer's job header with hostile texts
// in every field its commands send.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "build_paths.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "header_text.h"
#include "job_text.h"
#include "model/model_parse.h"
#include "model_context.h"
#include "plat/system.h"
#include "test_root.h"

namespace rendara::job_text_test {
namespace {

using kovatest::ModelContext;

// The filter's answer for one text on one code page: in place, and copied.
struct FilterCase {
  UINT codePage;
  std::string text;
  std::string safe;
};

class PrinterSafe : public ::testing::Test {
 protected:
  kovatest::TempRoot root_;  // gives the next test a default machine again
};

TEST_F(PrinterSafe, KeepsAWholeCharacterAndFiltersWhatALoneLeadByteHidesOnEveryCodePage) {
  const FilterCase cases[] = {
      // Single bytes: a quote becomes an apostrophe, control bytes blanks.
      {1252, "A\"B", "A'B"},
      {1252, "x\r\ny\f\x1b%-12345X", "x  y  %-12345X"},
      {1252, "caf\xE9 \x81\x7F", "caf\xE9 \x81 "},  // 0x81 is no lead byte on 1252
      // A lead byte with a trail byte of its page: one character, kept.
      {932, "\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"},
      {932, "\x81\x40\x81\xFC", "\x81\x40\x81\xFC"},
      // A lead byte before CR, LF, ESC, a quote or the end: replaced, and the next byte is
      // filtered on its own.
      {932, "\x81\r\x81\n", "? ? "},
      {932, "\x81\x1b%-12345X", "? %-12345X"},
      {932, "\x81\"", "?'"},
      {932, "a\x81", "a?"},
      {932, "\x81\x7F", "? "},  // 0x7F is no trail byte of 932
      {936, "\xD6\xD0\x81\x22\x81\x0D", "\xD6\xD0?'? "},
      {936, "\x81\xFE", "\x81\xFE"},
      {949, "\xC7\xD1\x81\x5B\x81\x1B", "\xC7\xD1?[? "},  // 0x5B is no trail byte of 949
      {949, "\x81\x41\x81\x7A", "\x81\x41\x81\x7A"},
      {950, "\xA4\xA4\x81\x80\x81\x22", "\xA4\xA4?\x80?'"},  // 0x80 is no trail byte of 950
      {950, "\x81\x7E\x81\xA1", "\x81\x7E\x81\xA1"},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.text));
    plat::Machine().ansiCodePage = c.codePage;
    std::string inPlace = c.text;
    MakePrinterSafe(inPlace.data(), inPlace.size());
    EXPECT_EQ(inPlace, c.safe);
    std::vector<char> copy(c.text.size() + 4, '\xEE');
    const std::size_t n = CopyPrinterSafe(copy.data(), c.text.size(), c.text.c_str(), c.text.size());
    EXPECT_EQ(std::string(copy.data(), n), c.safe);
    EXPECT_EQ(copy[c.text.size()], '\xEE');
  }
}

TEST_F(PrinterSafe, ACopyNeverEndsOnHalfACharacterNorReadsPastItsText) {
  plat::Machine().ansiCodePage = 932;
  char out[8];
  // Three bytes of room: the second character would need a fourth.
  EXPECT_EQ(CopyPrinterSafe(out, 3, "a\x82\xA0\x82\xA2", 5), 3u);
  EXPECT_EQ(std::string(out, 3), "a\x82\xA0");
  // A lead byte as the last byte that may be read is a lone lead byte.
  EXPECT_EQ(CopyPrinterSafe(out, 8, "ab\x82\xA0", 3), 3u);
  EXPECT_EQ(std::string(out, 3), "ab?");
  // A NUL ends the text, also right after a lead byte.
  EXPECT_EQ(CopyPrinterSafe(out, 8, "\x82\0zz", 4), 1u);
  EXPECT_EQ(out[0], '?');
}

// ---- the sample printer's job header ------------------------------------------------------

std::string SampleModel() {
  std::ifstream in(kovatest::SourceDir() + "/samples/KOVA1.KMD", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A field of the sample's job texts and the line that carries it.
struct TextField {
  WORD id;
  const char* line;  // the line's start, up to the opening quotation mark
  bool pictureStamp;  // sent with a picture stamp instead of a text stamp
};
const TextField kTextFields[] = {
    {fid::kdmUserID, "@PJL SET USERID = \"", false},
    {fid::kdmOwnerName, "@PJL SET USERNAME = \"", false},
    {fid::kdmDocumentName, "@PJL SET HOLDJOBNAME = \"", false},
    {fid::kdmJOBPassword, "@PJL SET HOLDKEY = \"", false},
    {fid::kdmStoredPassword, "@PJL SET STOREDKEY = \"", false},
    {fid::kdmMergeFileName, "@PJL SET MERGEFILE = \"", false},
    {fid::wdmWmChar, "@PJL SET WMKCHAR = \"", false},
    {fid::wdmWmImage, "@PJL SET WMKIMAGE = \"", true},
};

// Texts a person types or an application hands over, as bytes.
const char* const kHostileTexts[] = {
    "A\"B",
    "x\r\ny",
    "form\ffeed",
    "Qa\x1b%-12345X@PJL QY",
    "\x1b" "E",
    "@PJL RESET",
    "\x81\r\x81\n@PJL EOJ",
    "\x81\x1b%-12345X",
    "\x81\"",
    "\x81",
    "caf\xE9 na\xEFve",
    "\x93\xFA\x96\x7B\x8C\xEA",
    "\xA6\xB8\xE1\xDF",
};

// Every job line ends with CR LF and holds no other control byte (so no escape byte and no
// printer-language exit past the first line), and either no quotation mark or the two around
// its value.
void ExpectLinesWhole(const std::string& text) {
  const std::string start = "\x1b%-12345X@PJL\r\n";
  ASSERT_EQ(text.compare(0, start.size(), start), 0) << testing::PrintToString(text);
  std::size_t at = start.size();
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a line without its end: " << testing::PrintToString(text.substr(at));
    const std::string line = text.substr(at, end - at);
    SCOPED_TRACE(testing::PrintToString(line));
    EXPECT_EQ(line.rfind("@PJL ", 0), 0u);
    int quotes = 0;
    for (char c : line) {
      const auto b = static_cast<BYTE>(c);
      EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b);
      if (c == '"') ++quotes;
    }
    // The closing quotation mark ends the line (a blank may follow it).
    const std::size_t close = line.rfind('"');
    EXPECT_TRUE(quotes == 0 || (quotes == 2 && (close + 1 == line.size() || line.substr(close) == "\" ")));
    at = end + 2;
  }
}

// The bytes of a text stored into an 8-bit text field as they are (a device-mode may hold
// anything), at most the field's size less one byte.
void StoreBytes(ModelContext& m, WORD id, const std::string& bytes) {
  SettingField* field = m.field(id);
  ASSERT_NE(field, nullptr) << id;
  BYTE* address = GetFieldAddress(m.ctx(), field);
  ASSERT_NE(address, nullptr) << id;
  const DWORD size = FieldSizeOf(field->type);
  std::memset(address, 0, size);
  std::memcpy(address, bytes.data(), bytes.size() < size ? bytes.size() : size - 1);
}

std::string JobStartText(ModelContext& m) {
  const ImageRef group = GetCommandGroup(m.ctx(), kGroupJobStart);
  DWORD size = 0;
  EXPECT_GT(BuildCommandGroupText(m.ctx(), group, 0, nullptr, &size), 0);
  std::string text(size, '\0');
  DWORD written = 0;
  EXPECT_EQ(BuildCommandGroupText(m.ctx(), group, size, reinterpret_cast<BYTE*>(text.data()), &written), 0);
  EXPECT_EQ(written, size);
  return text;
}

TEST_F(PrinterSafe, EveryTextOfTheSamplesJobHeaderStaysInItsQuotedValue) {
  const std::string model = SampleModel();
  ASSERT_FALSE(model.empty());
  std::string longText(310, 'L');
  longText[150] = '"';
  std::vector<std::string> texts(std::begin(kHostileTexts), std::end(kHostileTexts));
  texts.push_back(longText);
  for (UINT codePage : {1252u, 932u, 936u, 949u, 950u}) {
    for (const std::string& text : texts) {
      for (bool picture : {false, true}) {
        SCOPED_TRACE(testing::Message() << "code page " << codePage << ", text " << testing::PrintToString(text)
                                        << (picture ? ", picture stamp" : ", text stamp"));
        plat::Machine().ansiCodePage = codePage;
        ModelContext m(model);
        m.SetRaw(fid::kdmPrnMethod, 5);  // a job merge: a held job that sends its merge file
        m.SetRaw(fid::kdmFuncSelectWaterMark, 1);
        m.SetRaw(fid::kdmWmKind, picture ? 2 : 1);
        for (const TextField& f : kTextFields) StoreBytes(m, f.id, text);
        const std::string job = JobStartText(m);
        ExpectLinesWhole(job);
        EXPECT_NE(job.find("@PJL SET HOLD=MERGE\r\n"), std::string::npos) << job;
        for (const TextField& f : kTextFields) {
          if (f.pictureStamp != picture && (f.id == fid::wdmWmChar || f.id == fid::wdmWmImage)) continue;
          EXPECT_NE(job.find(std::string("\r\n") + f.line), std::string::npos) << f.line << "\n" << job;
        }
      }
    }
  }
}

// The merge file goes with a job merge only, the other held-job texts with any held job.
TEST_F(PrinterSafe, TheSampleSendsTheMergeFileWithAJobMergeOnly) {
  ModelContext m(SampleModel());
  StoreBytes(m, fid::kdmMergeFileName, "form1");
  StoreBytes(m, fid::kdmOwnerName, "Alice");
  const struct {
    DWORD method;
    bool merge;
    bool owner;
  } cases[] = {{0, false, false}, {1, false, true}, {5, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    m.SetRaw(fid::kdmPrnMethod, c.method);
    const std::string job = JobStartText(m);
    EXPECT_EQ(job.find("@PJL SET MERGEFILE = \"form1\" \r\n") != std::string::npos, c.merge) << job;
    EXPECT_EQ(job.find("@PJL SET USERNAME = \"Alice\" \r\n") != std::string::npos, c.owner) << job;
  }
}

// The job start never asks for a job merge without naming the file it merges into: a job
// merge whose file is empty is printed as the model's default print type, or as a normal
// print where that default is the job merge itself.
TEST_F(PrinterSafe, TheJobStartNeverMergesWithoutTheFile) {
  const std::string sample = SampleModel();
  const std::string sampleDefault = "*DefaultKPD_IDC_PRESET_CHOICE_PRINTTYPE: KDMPRNMETHOD_0";
  ASSERT_NE(sample.find(sampleDefault), std::string::npos);
  const struct {
    const char* modelDefault;
    const char* file;
    const char* hold;
  } cases[] = {
      {"KDMPRNMETHOD_0", "form1", "@PJL SET HOLD=MERGE\r\n@PJL SET MERGEFILE = \"form1\" \r\n"},
      {"KDMPRNMETHOD_0", "", "@PJL SET HOLD=OFF\r\n"},
      {"KDMPRNMETHOD_2", "", "@PJL SET HOLD=STORE\r\n"},
      {"KDMPRNMETHOD_5", "", "@PJL SET HOLD=OFF\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.modelDefault) + " \"" + c.file + "\"");
    std::string model = sample;
    model.replace(model.find(sampleDefault), sampleDefault.size(),
                  std::string("*DefaultKPD_IDC_PRESET_CHOICE_PRINTTYPE: ") + c.modelDefault);
    ModelContext m(model);
    m.SetRaw(fid::kdmPrnMethod, 5);
    StoreBytes(m, fid::kdmMergeFileName, c.file);
    DWORD size = 0;
    BuildJobStartText(m.ctx(), 0, nullptr, &size);
    ASSERT_GT(size, 0u);
    std::string job(size, '\0');
    DWORD written = 0;
    ASSERT_EQ(BuildJobStartText(m.ctx(), size, reinterpret_cast<BYTE*>(job.data()), &written), 0);
    job.resize(written);
    EXPECT_NE(job.find(c.hold), std::string::npos) << job;
    EXPECT_EQ(job.find("HOLD=MERGE") != std::string::npos, c.file[0] != 0) << job;
    EXPECT_EQ(job.find("MERGEFILE") != std::string::npos, c.file[0] != 0) << job;
  }
}

}  // namespace
}  // namespace rendara::job_text_test
