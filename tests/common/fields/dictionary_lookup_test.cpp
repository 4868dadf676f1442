// Field lookups by id and keyword, the name tables and the product record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/driver_context.h"
#include "base/page_records.h"
#include "field_fixture.h"
#include "fields/dictionary_copy.h"
#include "fields/dictionary_lookup.h"
#include "fields/dictionary_pages.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "plat/system.h"
#include "test_root.h"

namespace {

using kovatest::FieldContext;

// Ids 1 to 1555 sit at index id-1, and ids from 10001 follow straight after at index
// 1555+(id-10001). For example, 10002 lands on 1556 and 10434 on 1988. Ids in the hole between the
// two ranges, 0, and ids past 10434 find nothing.
TEST(FieldLookup, ByIdAcrossTheGap) {
  FieldContext fc;
  const SettingField* base = fc.get()->fields.records;
  struct Case {
    WORD id;
    int index;
  } cases[] = {{1, 0}, {1555, 1554}, {10001, 1555}, {10002, 1556}, {10434, 1988},
               {0, -1}, {1556, -1}, {9999, -1}, {10000, -1}, {10435, -1}, {65535, -1}};
  for (const auto& c : cases) {
    SettingField* f = FindFieldById(fc.get(), c.id);
    if (c.index < 0) {
      EXPECT_EQ(f, nullptr) << c.id;
    } else {
      EXPECT_EQ(f, base + c.index) << c.id;
    }
  }
  // The gap equals the number of fields in the low range, so an id in the high range maps as
  // id-10001+gap.
  EXPECT_EQ(GetFieldIdGap(), 1555);
  // A second context of the process reuses the gap.
  FieldContext other;
  // 10300 gives 1555+(10300-10001) = 1555+299 in this context's own records.
  EXPECT_EQ(FindFieldById(other.get(), 10300), other.get()->fields.records + 1555 + 299);
  EXPECT_EQ(FindFieldById(nullptr, 7), nullptr);
}

TEST(FieldLookup, SearchFallsBackWhenTheIndexDoesNotMatch) {
  FieldContext fc;
  // A table whose order was disturbed still answers through the search.
  FieldTable& t = fc.get()->fields;
  // Ids 6 and 7 normally sit at indexes 5 and 6. After the swap, the direct index lands on the
  // wrong record, so the lookup must check the id it finds and fall back to searching.
  std::swap(t.records[5], t.records[6]);
  EXPECT_EQ(FindFieldById(fc.get(), 6)->id, 6);
  EXPECT_EQ(FindFieldById(fc.get(), 7)->id, 7);
  // Puts the two records back so the context ends in the order it was built.
  std::swap(t.records[5], t.records[6]);
}

TEST(FieldLookup, ByKeyword) {
  FieldContext fc;
  SettingField* preset = fc.field(37);
  EXPECT_EQ(FindFieldByKeyword(fc.get(), 618), preset);
  const ControlNameEntry* e = FindNameEntryByName("KPD_kdmTSE");
  ASSERT_NE(e, nullptr);
  // The item id is taken from the name table rather than written out, so the test follows whatever
  // id that name carries.
  EXPECT_EQ(FindFieldByKeyword(fc.get(), static_cast<std::int16_t>(e->itemId))->id, 720);
  // An item id that no field of the context carries, but that the name table maps to a
  // field, still finds the field.
  preset->itemId = 0;
  EXPECT_EQ(FindFieldByKeyword(fc.get(), 618), preset);
  // Names of controls that edit nothing, and 0, find nothing.
  EXPECT_EQ(FindFieldByKeyword(fc.get(), 619), nullptr);
  EXPECT_EQ(FindFieldByKeyword(fc.get(), 0), nullptr);
  EXPECT_EQ(FindFieldByKeyword(fc.get(), 5000), nullptr);
  EXPECT_EQ(GetFieldValueByKeyword(fc.get(), 618), 119u);  // raw 0 through the preset map
}

// Every item id finds what reading the table row by row finds: the first field that carries
// it, else the field the name table maps it to; a table of another size is read row by row.
TEST(FieldLookup, ByKeywordFindsTheFirstRowOfEveryItemId) {
  FieldContext fc;
  // Reference answer: the first row of the context's table carrying the key, else the field the
  // name table names for it, else null.
  auto rowByRow = [](DriverContext* c, WORD key) -> SettingField* {
    for (int i = 0; i < c->fields.count; ++i)
      if (c->fields.records[i].itemId == key) return &c->fields.records[i];
    const ControlNameEntry* entry = FindNameEntryByKey(key);
    return entry ? FindFieldById(c, entry->fieldId) : nullptr;
  };
  const ControlNameTable* names = GetControlNameTable();
  int found = 0;
  // Every positive 16-bit key is tried, so each key fits the int16 parameter without turning
  // negative.
  for (int key = 1; key < 0x8000; ++key) {
    const ControlNameEntry* byScan = nullptr;
    // Linear scan for the first name entry with this item id; the indexed lookup must agree with
    // it entry for entry.
    for (DWORD i = 0; i < names->count && !byScan; ++i)
      if (names->entries[i].itemId == key) byScan = &names->entries[i];
    ASSERT_EQ(FindNameEntryByKey(static_cast<WORD>(key)), byScan) << key;
    SettingField* expected = rowByRow(fc.get(), static_cast<WORD>(key));
    ASSERT_EQ(FindFieldByKeyword(fc.get(), static_cast<std::int16_t>(key)), expected) << key;
    found += expected != nullptr;
  }
  // Guards against a run in which both sides find nothing and so agree trivially.
  EXPECT_GT(found, 500);
  FieldTable& t = fc.get()->fields;
  const std::int16_t whole = t.count;
  // Shrinks the visible count so the lookup sees a table of a different size than the one it was
  // built for.
  t.count = 40;
  for (int i = 0; i < 40; ++i) {
    if (t.records[i].itemId == 0) continue;
    EXPECT_EQ(FindFieldByKeyword(fc.get(), static_cast<std::int16_t>(t.records[i].itemId)),
              rowByRow(fc.get(), t.records[i].itemId));
  }
  // Restores the full count before the context is torn down.
  t.count = whole;
}

// Truncates each wide character to one byte; this is enough for the ASCII names compared here. A
// null pointer yields an empty string.
std::string Narrow(const WCHAR* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(static_cast<char>(*s));
  return out;
}

TEST(FieldLookup, NamesAndTheContextCopy) {
  FieldContext fc;
  EXPECT_EQ(Narrow(GetFieldName(fc.get(), 31)), "dmICCManufacturer");
  EXPECT_EQ(Narrow(GetFieldName(fc.get(), 32)), "dmICCModel");
  EXPECT_EQ(Narrow(GetFieldName(fc.get(), 10175)), "kdmTray1Paper");
  EXPECT_EQ(GetFieldName(fc.get(), 720), nullptr);  // named only by the name table
  EXPECT_EQ(GetFieldName(fc.get(), 723), nullptr);
  EXPECT_EQ(GetFieldName(fc.get(), 2000), nullptr);
  const SettingField* f = fc.field(13);
  EXPECT_EQ(f->runtimeFlags, 0u);
  EXPECT_EQ(f->marks, 0x4);  // mark 1 copied, changed mark clear
  EXPECT_NE(f->side, nullptr);
  // Field id 13 sits at built-in index 12, so the context copy shares the built-in value map.
  EXPECT_EQ(f->side->valueMap, GetBuiltInFields()[12].valueMap);
}

TEST(NameLookup, ControlNamesAreCaseSensitive) {
  const ControlNameEntry* e = FindNameEntryByName("KPD_IDD_PRESET");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->itemId, 539);
  EXPECT_EQ(FindNameEntryByName("kpd_idd_preset"), nullptr);
  EXPECT_EQ(FindNameEntryByName(nullptr), nullptr);
  EXPECT_EQ(FindNameEntryByKey(539), e);
  EXPECT_EQ(FindNameEntryByKey(0), nullptr);
  EXPECT_EQ(FindNameEntryByKey(1955), nullptr);
  EXPECT_STREQ(FindNameEntryByKey(637)->name, "KPD_RADIOLIST_1");
  EXPECT_EQ(FindNameEntryByKey(637)->fieldId, 7);
  ASSERT_NE(FindNameEntryByName("KPD_ConvertDevmode"), nullptr);
  EXPECT_NE(FindNameEntryByName("KPD_ConvertDevmode")->itemId, 0);
}

TEST(NameLookup, ValueSymbolsMatchOnTheLowSixteenBits) {
  const ValueNameEntry* e = FindValueSymbol(7, 2026);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->symbol, "KDMORIENTATION_1");
  // Only the low 16 bits of the value are compared, so 0x70000+2026 finds the same entry as 2026.
  EXPECT_EQ(FindValueSymbol(7, 0x70000 + 2026), e);
  EXPECT_EQ(FindValueSymbol(7, 2028), nullptr);
  EXPECT_EQ(FindValueSymbolByName("KDMORIENTATION_1"), e);
  EXPECT_EQ(FindValueSymbolByName("kdmorientation_1"), nullptr);
  // Found in the IDS table when the value-name table has no such row.
  const ValueNameEntry* msg = FindValueSymbol(0, 235);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg->symbol, "IDS_SCALEILLEGALMESSAGE");
  EXPECT_STREQ(FindValueSymbolByName("IDS_IDD_BASIC")->symbol, "IDS_IDD_BASIC");
}

TEST(NameLookup, Messages) {
  FieldContext fc;
  // Whether or not the context is null, the count comes from the same shared table.
  EXPECT_EQ(GetMessageCount(nullptr), 65);
  EXPECT_EQ(GetMessageCount(fc.get()), 65);  // a context without its own table reads the shared one
  const MessageEntry* m = FindMessageEntry(nullptr, 505);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "KPD_StoredIllegalMessage");
  EXPECT_EQ(m->textId, 10011);
  EXPECT_EQ(m->captionId, 0);
  EXPECT_EQ(FindMessageEntryByName(fc.get(), "KPD_MenteDel2Message")->messageId, 538);
  EXPECT_EQ(FindMessageEntryByName(nullptr, "KPD_MENTEDEL2MESSAGE"), nullptr);
  EXPECT_EQ(FindMessageEntry(nullptr, 473), nullptr);
  // Entries are indexed 0 to 64; index 64 is the last, and both 65 and -1 fall outside the range.
  EXPECT_EQ(GetMessageEntry(nullptr, 64)->messageId, 538);
  EXPECT_EQ(GetMessageEntry(nullptr, 65), nullptr);
  EXPECT_EQ(GetMessageEntry(nullptr, -1), nullptr);
}

TEST(ProductRecord, ValuesAndStrings) {
  const ProductRecord* r = GetProductRecord();
  EXPECT_EQ(r->specVersion, 0x401);
  EXPECT_EQ(r->defaultFields, 0x7F03u);
  EXPECT_EQ(r->maxCopies, 999);
  EXPECT_EQ(r->paperSize, 9);
  EXPECT_EQ(r->defaultSource, 7);
  EXPECT_EQ(r->privateTag, 0x76697270u);
  // The tag's in-memory bytes spell the four characters, which matches the little-endian layout of
  // the numeric value checked above.
  EXPECT_EQ(std::memcmp(&r->privateTag, "priv", 4), 0);
  EXPECT_EQ(r->devmodeVersion, 322u);
  EXPECT_EQ(r->machineId, 90);
  EXPECT_EQ(r->defaultCommandVersion, 16);
  EXPECT_EQ(r->userPaperWidthMin, 3022u);
  EXPECT_EQ(r->userPaperLengthMax, 59528u);
  EXPECT_EQ(Narrow(GetProductString(r->modelIniName)), "Dorvale.ini");
  EXPECT_EQ(Narrow(GetProductString(r->outputDllName)), "Spoolane.DLL");
  EXPECT_EQ(Narrow(GetProductString(r->formName)), "A4");
  EXPECT_EQ(Narrow(GetProductString(r->driverVersionString)), "9.02");
  EXPECT_EQ(Narrow(GetProductString(r->installIniName)), "Instovar.INI");
  // A string reference past the table's end gives null.
  EXPECT_EQ(GetProductString(PRODUCT_REF_COUNT + 5), nullptr);
}

TEST(ProductRecord, SpecialModelsMatchCaseSensitively) {
  FieldContext fc;
  // The special-model lookups read the product record through the context, so the context is
  // pointed at a local copy of the shared record.
  ProductRecord copy = *GetProductRecord();
  fc.get()->product = &copy;
  ASSERT_EQ(GetSpecialModelCount(fc.get()), 2);
  const SpecialModelEntry* first = GetSpecialModelEntry(fc.get(), 0);
  EXPECT_EQ(first->mask, 1u);
  EXPECT_EQ(first->word1, 3);
  EXPECT_EQ(first->word2, 5);
  const WCHAR* name = GetProductString(first->modelName);
  EXPECT_EQ(FindSpecialModel(fc.get(), name), first);
  std::u16string lower(name);
  // ASCII-only lowercasing: 'A' (65) becomes 'a' (97). Other characters are left as they are.
  for (auto& ch : lower) ch = (ch >= u'A' && ch <= u'Z') ? static_cast<char16_t>(ch + 32) : ch;
  EXPECT_EQ(FindSpecialModel(fc.get(), lower.c_str()), nullptr);
  EXPECT_EQ(FindSpecialModel(fc.get(), nullptr), nullptr);
  EXPECT_EQ(GetSpecialModelEntry(fc.get(), 2), nullptr);
  EXPECT_EQ(IsModelMaskSet(fc.get(), 1), 0);
  // The mask test reads the work area's bit set, so the same bit answers 1 only once it is stored
  // there.
  fc.work().specialModelMask = 1;
  EXPECT_EQ(IsModelMaskSet(fc.get(), 1), 1);
  EXPECT_EQ(IsModelMaskSet(fc.get(), 2), 0);
}

TEST(ProductRecord, CustomMediaIdTable) {
  const CustomMediaIdRow* t = GetCustomMediaIdTable();
  for (WORD n = 1; n <= 16; ++n) {
    const CustomMediaIdRow& r = t[n - 1];
    EXPECT_EQ(r.number, n);
    EXPECT_EQ(r.itemId, 13708 + n - 1);
    EXPECT_EQ(r.quotaFieldId, 1495 + n);
    EXPECT_EQ(r.nameFieldId, 1511 + n);
    EXPECT_EQ(r.charSetFieldId, 1527 + n);
  }
  EXPECT_EQ(t[16].number, 0);
  EXPECT_EQ(t[16].itemId, 0);
}

TEST(ProductRecord, SizesFollowThePlatform) {
  kovatest::TempRoot root;
  EXPECT_EQ(GetPublicDevmodeSize(), 220u);
  EXPECT_EQ(GetPrivateDevmodeSize(), 1016u);
  // The total is the public size plus the private size: 220 + 1016 = 1236.
  EXPECT_EQ(GetTotalDevmodeSize(), 1236u);
  EXPECT_EQ(GetArea2Size(), 5264u);
  EXPECT_EQ(GetSettingsBufferSize(), 10080u);
  FieldContext fc;
  // The private part starts dmSize bytes into the buffer, so dmSize is written first.
  fc.settings()[68] = 220;  // dmSize
  EXPECT_EQ(GetPrivateDevmode(fc.get()), fc.settings() + 220);
  EXPECT_EQ(GetArea2(fc.get()), fc.settings() + 1236);
  // Unlike the lookup through the context, this reads at a fixed 220 bytes, whatever dmSize holds.
  EXPECT_EQ(GetPrivateAtFixedOffset(fc.settings()), fc.settings() + 220);
  plat::Machine().platformId = 1;  // Windows 9x, asked at every call
  EXPECT_EQ(GetPublicDevmodeSize(), 148u);
  EXPECT_EQ(GetPrivateDevmodeSize(), 1024u);
  // 148 + 1024 = 1172.
  EXPECT_EQ(GetTotalDevmodeSize(), 1172u);
  // Area 1 keeps its fields up to byte 1235 past the shorter device-mode: areas 2 and 3, and
  // so the buffer, are where they are on the NT family.
  EXPECT_EQ(GetSettingsBufferSize(), 10080u);
  fc.settings()[68] = 148;
  // With dmSize set to 148, the private part moves to match.
  EXPECT_EQ(GetPrivateDevmode(fc.get()), fc.settings() + 148);
}

}  // namespace

namespace {

TEST(DictionaryCopy, AttachAndDetach) {
  // Zero-initialised, so attaching starts from empty tables and null pointers.
  DriverContext ctx{};
  ASSERT_TRUE(AttachDictionary(&ctx));
  EXPECT_EQ(ctx.fields.count, kBuiltInFieldCount);
  EXPECT_EQ(ctx.pages.count, kBuiltInPageCount);
  EXPECT_EQ(ctx.messages, GetMessageTable());
  EXPECT_EQ(ctx.controlNames, GetControlNameTable());
  EXPECT_EQ(FindFieldById(&ctx, 10434)->id, 10434);
  EXPECT_EQ(FindPageById(&ctx, 1001)->controlCount, 42);
  EXPECT_EQ(GetMessageCount(&ctx), 65);
  // Detaching nulls both record arrays, which is why the field lookup that follows finds nothing.
  DetachDictionary(&ctx);
  EXPECT_EQ(ctx.fields.records, nullptr);
  EXPECT_EQ(ctx.pages.records, nullptr);
  EXPECT_EQ(FindFieldById(&ctx, 7), nullptr);
  EXPECT_FALSE(AttachDictionary(nullptr));
}

}  // namespace
