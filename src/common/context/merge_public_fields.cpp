/*
 * Merges the public DEVMODEW part of an incoming device-mode into the context's settings fields.
 * MergePublicFields first copies every public field the incoming dmFields marks. It then checks
 * each one, replacing a rejected value with the model default or the product record's value and
 * keeping the context's own dmFields in step. Paper (MergePaper) and print quality
 * (MergePrintQuality) are the involved parts: free-size list papers, model papers, custom sizes
 * and resolution codes may be rewritten, and modules are notified. ReconcilePublicFields then maps
 * public duplex and media type onto the driver's own fields, applies the stamp and a user quality
 * macro, notifies modules and recomputes paper geometry. A false return stops the merge part-way.
 */
#include "context/merge_public_fields.h"

#include <cstring>

#include "base/deliverable.h"
#include "base/driver_context.h"
#include "base/dropped_answer.h"
#include "base/ini_files.h"
#include "base/printer_paths.h"
#include "base/spooler_info.h"
#include "win/errors.h"
#include "context/custom_paper_limits.h"
#include "context/derived_fields.h"
#include "context/devmode_checks.h"
#include "context/devmode_defaults.h"
#include "context/field_value_checks.h"
#include "context/free_size_load_save.h"
#include "context/module_chapter_services.h"
#include "context/module_loading.h"
#include "context/paper_sizes.h"
#include "context/printable_area.h"
#include "context/quality_apply.h"
#include "context/resolution_limit.h"
#include "context/settings_load_save.h"
#include "context/stamp_apply.h"
#include "context/units.h"
#include "context/validate_table.h"
#include "field_ids.h"
#include "fields/devmode_header.h"
#include "fields/field_access.h"
#include "fields/field_table.h"
#include "fields/product_record.h"
#include "model/field_checks.h"
#include "model/free_size_entries.h"
#include "model/model_tables.h"
#include "model/module_dispatch.h"
#include "model/module_event_ids.h"
#include "model/option_lookup.h"
#include "model/paper_and_lock_bits.h"
#include "model/paper_map_rows.h"
#include "model/resolution_table.h"
#include "model/scaled_source_checks.h"
#include "model/value_sets.h"
#include "stored/builtin_function_ids.h"
#include "stored/custom_media_guard.h"
#include "stored/devmode_version_tag.h"
#include "stored/field_value_or_string.h"
#include "stored/free_size_list.h"
#include "stored/module_services.h"
#include "stored/paper_map.h"
#include "stored/paths_and_names.h"
#include "stored/quality_list.h"
#include "stored/snapshot_ring.h"
#include "stored/stamp_list.h"
#include "stored/user_units.h"
#include "win/devmode.h"

namespace {

constexpr DWORD kUserPaper = DMPAPER_USER;
constexpr DWORD kSettingsFileLoadFlags = 0x1010;

// Copies the public part out so it can be read from a byte buffer of any alignment; the buffer
// must hold at least sizeof(DEVMODEW) bytes.
DEVMODEW PublicOf(const BYTE* devmode) {
  DEVMODEW dm;
  std::memcpy(&dm, devmode, sizeof dm);
  return dm;
}

// Sign-extends a SHORT so negative public values survive in the DWORD field store: -1 becomes
// 0xFFFFFFFF.
DWORD S16(SHORT v) { return static_cast<DWORD>(static_cast<std::int32_t>(v)); }

// These read and write the context's own dmFields field, not the incoming one.
DWORD Fields(DriverContext* context) { return ReadFieldRawById(context, fid::dmFields); }
void SetFieldsBits(DriverContext* context, DWORD bits) { WriteFieldRawById(context, fid::dmFields, Fields(context) | bits); }
void ClearFieldsBits(DriverContext* context, DWORD bits) {
  WriteFieldRawById(context, fid::dmFields, Fields(context) & ~bits);
}

[[nodiscard]] bool HasModelOption(DriverContext* context, WORD id) { return static_cast<bool>(GetOptionForFeature(id, context)); }

// The model default when the field has a model option, else the product's value.
void ModelOrProductDefault(DriverContext* context, WORD id, DWORD productValue) {
  SettingField* field = FindFieldById(context, id);
  if (field && HasModelOption(context, id)) {
    SetFieldToModelDefault(context, field);
  } else {
    WriteFieldRawById(context, id, productValue);
  }
}

// The value of the incoming public field with that id.
DWORD IncomingValue(const DEVMODEW& s, WORD id) {
  // The ICM, media and dither fields are DWORDs in DEVMODEW and pass unchanged; all the others are
  // SHORTs and are sign-extended.
  switch (id) {
    case fid::dmOrientation: return S16(s.dmOrientation);
    case fid::dmPaperSize: return S16(s.dmPaperSize);
    case fid::dmPaperLength: return S16(s.dmPaperLength);
    case fid::dmPaperWidth: return S16(s.dmPaperWidth);
    case fid::dmScale: return S16(s.dmScale);
    case fid::dmCopies: return S16(s.dmCopies);
    case fid::dmDefaultSource: return S16(s.dmDefaultSource);
    case fid::dmPrintQuality: return S16(s.dmPrintQuality);
    case fid::dmColor: return S16(s.dmColor);
    case fid::dmDuplex: return S16(s.dmDuplex);
    case fid::dmYResolution: return S16(s.dmYResolution);
    case fid::dmTTOption: return S16(s.dmTTOption);
    case fid::dmCollate: return S16(s.dmCollate);
    case fid::dmICMMethod: return s.dmICMMethod;
    case fid::dmICMIntent: return s.dmICMIntent;
    case fid::dmMediaType: return s.dmMediaType;
    case fid::dmDitherType: return s.dmDitherType;
    default: return 0;
  }
}

struct RawCopy {
  DWORD bit;
  WORD id;
};
// Every marked public field is first copied raw from this table; the checks later in
// MergePublicFields overwrite the values they reject.
constexpr RawCopy kRawCopies[] = {
    {DM_ORIENTATION, fid::dmOrientation}, {DM_PAPERSIZE, fid::dmPaperSize},       {DM_PAPERLENGTH, fid::dmPaperLength},
    {DM_PAPERWIDTH, fid::dmPaperWidth},  {DM_SCALE, fid::dmScale},                {DM_COPIES, fid::dmCopies},
    {DM_DEFAULTSOURCE, fid::dmDefaultSource}, {DM_PRINTQUALITY, fid::dmPrintQuality}, {DM_COLOR, fid::dmColor},
    {DM_DUPLEX, fid::dmDuplex},           {DM_YRESOLUTION, fid::dmYResolution},   {DM_TTOPTION, fid::dmTTOption},
    {DM_COLLATE, fid::dmCollate},         {DM_ICMMETHOD, fid::dmICMMethod},       {DM_ICMINTENT, fid::dmICMIntent},
    {DM_MEDIATYPE, fid::dmMediaType}, {DM_DITHERTYPE, fid::dmDitherType},
};

// A value within the bounds of the field's Numeric option (or the product's), else the
// default.
DWORD Bounded(DriverContext* context, WORD id, DWORD value, std::int32_t minimum, std::int32_t maximum,
              DWORD fallback) {
  const ImageRef option = GetOptionForFeature(id, context);
  if (option && OptionTypeOf(option) == OPTTYPE_NUMERIC)
    DropAnswer(GetNumericBounds(option, &minimum, &maximum),
               "an option without bounds leaves the product's, which the caller passed in");
  const std::int32_t v = static_cast<std::int32_t>(value);
  // Compared as signed: with bounds 1..999, a value of 0xFFFFFFFF reads as -1 and gets the
  // fallback.
  return v < minimum || v > maximum ? fallback : value;
}

// The oriented extent of the current model paper into the public length and width.
void TakeModelPaperExtent(DriverContext* context) {
  POINTL size{};
  // When the model gives no paper size, length and width stay as they were; y goes to the length
  // and x to the width.
  if (!GetModelPaperSize(context, &size, 0)) return;
  WriteFieldRawById(context, fid::dmPaperLength, static_cast<DWORD>(size.y));
  WriteFieldRawById(context, fid::dmPaperWidth, static_cast<DWORD>(size.x));
}

// The public length and width of the context's device-mode swapped when it is in landscape
// (the rendering build's paper handling).
void SwapPaperIfLandscape(DriverContext* context) {
  if (ReadFieldRawById(context, fid::dmOrientation) != DMORIENT_LANDSCAPE) return;
  const DWORD length = ReadFieldRawById(context, fid::dmPaperLength);
  WriteFieldRawById(context, fid::dmPaperLength, ReadFieldRawById(context, fid::dmPaperWidth));
  WriteFieldRawById(context, fid::dmPaperWidth, length);
}

// A custom size by the rendering build's test: both lengths asked and above 0, and no paper
// code or a user paper code.
[[nodiscard]] bool IsRenderingCustomSize(DWORD fields, short width, short length, DWORD paper) {
  return (fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && width > 0 && length > 0 &&
         (!(fields & DM_PAPERSIZE) || IsUserPaperCode(paper));
}

// kdmPaperFreeSizeWidth and kdmPaperFreeSizeLength from the device-mode's public sizes.
void WriteFreeSizeFromPublic(BYTE* d, DriverContext* context) {
  // The public sizes are in tenths of a millimetre; the free-size fields hold them as 1200-dpi
  // dots.
  const DEVMODEW now = PublicOf(d);
  WriteFieldRawById(context, fid::kdmPaperFreeSizeWidth,
                    static_cast<DWORD>(UserUnitsToDots(kUnitTenthMm, now.dmPaperWidth, 1200)));
  WriteFieldRawById(context, fid::kdmPaperFreeSizeLength,
                    static_cast<DWORD>(UserUnitsToDots(kUnitTenthMm, now.dmPaperLength, 1200)));
}

[[nodiscard]] bool MergePaper(BYTE* d, const DEVMODEW& s, DWORD f, DriverContext* context) {
  // With the short-over function set, a free-size list paper keeps only its code, and a model
  // paper keeps its current extent.
  const bool shortOver = ReadFieldRawById(context, fid::kdmFuncSelectFreeShortOver) != 0;
  const DWORD paper = S16(s.dmPaperSize);
  const bool rendering = IsRenderingBuild();
  // The rendering build also counts a user paper code as custom; the other builds need the
  // paper-size bit off.
  const bool custom = rendering ? IsRenderingCustomSize(f, s.dmPaperWidth, s.dmPaperLength, paper)
                                : (f & DM_PAPERLENGTH) && (f & DM_PAPERWIDTH) && s.dmPaperWidth > 0 &&
                                      s.dmPaperLength > 0 && !(f & DM_PAPERSIZE);
  // Only the first case that applies runs: a custom size, then a paper code, then orientation
  // alone, then the form name.
  if (custom) {
    // The rendering build turns a non-user paper code into DMPAPER_USER; the other builds keep the
    // incoming code.
    WriteFieldRawById(context, fid::dmPaperSize, !rendering || IsUserPaperCode(paper) ? paper : kUserPaper);
    WriteFieldRawById(context, fid::dmPaperLength, S16(s.dmPaperLength));
    WriteFieldRawById(context, fid::dmPaperWidth, S16(s.dmPaperWidth));
    SetFieldsBits(context, DM_PAPERLENGTH | DM_PAPERWIDTH);
    // kdmHidden2Func24 decides whether the paper-size bit stays set beside the length and width
    // bits.
    if (ReadFieldRawById(context, fid::kdmHidden2Func24) != 0) {
      SetFieldsBits(context, DM_PAPERSIZE);
    } else {
      ClearFieldsBits(context, DM_PAPERSIZE);
    }
    if (rendering) SwapPaperIfLandscape(context);
    // Modules are notified before the free-size width and length are derived, so those fields
    // follow what the device-mode holds after the notification.
    PaperSizeEventBlock taken{d, 0};
    NotifyModules(context, MODEV_PUBLIC_PAPER_IN, &taken);
    WriteFreeSizeFromPublic(d, context);
    return true;
  }
  if (f & DM_PAPERSIZE) {
    if (IsFreeSizeListPaper(paper, context)) {
      if (shortOver) {
        WriteFieldRawById(context, fid::dmPaperSize, paper);
        ClearFieldsBits(context, DM_PAPERLENGTH | DM_PAPERWIDTH);
      } else {
        // Free sizes that could not be read give no paper: the merge fails with the read's
        // error rather than take the size the records held before.
        if (!InitFreeSizes(context)) return false;
        const int index = FreeSizeIndexFromPaperId(paper, context);
        LoadUserPaperNames(context, paper, index);
        // A record of no size describes no paper: the current length and width stay.
        if (index >= 0 && index < kFreeSizeRecordCount && context->work &&
            context->work->freeSizes[index].length != 0 && context->work->freeSizes[index].width != 0) {
          const FreeSizeRecord& r = context->work->freeSizes[index];
          // The records hold 1200-dpi dots, which are turned back into tenths of a millimetre.
          WriteFieldRawById(context, fid::dmPaperLength,
                            static_cast<DWORD>(DotsToUserUnits(kUnitTenthMm, static_cast<int>(r.length), 1200)));
          WriteFieldRawById(context, fid::dmPaperWidth,
                            static_cast<DWORD>(DotsToUserUnits(kUnitTenthMm, static_cast<int>(r.width), 1200)));
        }
        if (rendering) SwapPaperIfLandscape(context);
        WriteFieldRawById(context, fid::dmPaperSize, paper);
        // The length and width bits are set only when both sizes are nonzero; otherwise they are
        // left as they were.
        if (ReadFieldRawById(context, fid::dmPaperLength) != 0 && ReadFieldRawById(context, fid::dmPaperWidth) != 0) {
          SetFieldsBits(context, DM_PAPERLENGTH | DM_PAPERWIDTH);
        }
      }
    } else if (IsModelPaperSize(paper, context)) {
      WriteFieldRawById(context, fid::dmPaperSize, paper);
      ClearFieldsBits(context, DM_PAPERLENGTH | DM_PAPERWIDTH);
      if (!shortOver) TakeModelPaperExtent(context);
    } else {
      // An unknown paper code falls back to the model default or the product's paper, and the
      // custom-extent bits are dropped.
      ModelOrProductDefault(context, fid::dmPaperSize, ProductOf(context)->paperSize);
      ClearFieldsBits(context, DM_PAPERLENGTH | DM_PAPERWIDTH);
    }
    SetFieldsBits(context, DM_PAPERSIZE);
    return true;
  }
  // Reached only when neither a size nor a paper code came in; the orientation itself was already
  // copied and checked.
  if (f & DM_ORIENTATION) {
    if (rendering) {
      const DEVMODEW own = PublicOf(d);
      if (IsRenderingCustomSize(own.dmFields, own.dmPaperWidth, own.dmPaperLength, S16(own.dmPaperSize))) {
        SwapPaperIfLandscape(context);
        WriteFreeSizeFromPublic(d, context);
        return true;
      }
      if ((own.dmFields & DM_PAPERSIZE) && IsFreeSizeListPaper(S16(own.dmPaperSize), context)) {
        SwapPaperIfLandscape(context);
        return true;
      }
    }
    // Otherwise a model paper's extent is read again, so that length and width follow the new
    // orientation.
    if ((Fields(context) & DM_PAPERSIZE) && !IsFreeSizeListPaper(ReadFieldRawById(context, fid::dmPaperSize), context)) {
      TakeModelPaperExtent(context);
    }
    return true;
  }
  if (f & DM_FORMNAME) {
    SettingField* form = FindFieldById(context, fid::dmFormName);
    const DEVMODEW own = PublicOf(d);
    // An empty incoming name clears the field and the bit. A nonempty one is taken only when the
    // context already holds a form name; otherwise only the bit is cleared.
    if (s.dmFormName[0] == 0) {
      if (form) SetFieldString(context, form, u"");
      ClearFieldsBits(context, DM_FORMNAME);
    } else if (own.dmFormName[0] == 0) {
      ClearFieldsBits(context, DM_FORMNAME);
    } else {
      WCHAR name[CCHFORMNAME] = {};
      // At most CCHFORMNAME-1 characters are copied and the last one stays 0, so an unterminated
      // incoming name still ends.
      std::memcpy(name, s.dmFormName, (CCHFORMNAME - 1) * sizeof(WCHAR));
      if (form) SetFieldString(context, form, name, CCHFORMNAME - 1);
      SetFieldsBits(context, DM_FORMNAME);
    }
  }
  return true;
}

// A value the check accepts is taken and its bit set; otherwise the product's value,
// with the bit set or not as the caller says.
void TakeValidOrProduct(DriverContext* context, WORD id, DWORD bit, DWORD value, int valid, DWORD productValue,
                        bool setBitOnDefault) {
  if (valid) {
    WriteFieldRawById(context, id, value);
    SetFieldsBits(context, bit);
  } else {
    WriteFieldRawById(context, id, productValue);
    if (setBitOnDefault) SetFieldsBits(context, bit);
  }
}

// The settings API ignores 160.
[[nodiscard]] bool IsUserMacroQuality(DWORD macro) { return (macro >= 32 && macro <= 39) || (macro == 160 && !IsSettingsApiBuild()); }

// CheckOptionValueSimple passes with 1 (valid) or 5 (hidden).
[[nodiscard]] bool OptionPasses(DriverContext* context, WORD id, DWORD value) {
  SettingField* field = FindFieldById(context, id);
  const int r = CheckOptionValueSimple(field, id, value, context);
  return r == OPTION_VALID || r == OPTION_HIDDEN;
}

DWORD AskModulesForQuality(BYTE* d, DriverContext* context, WORD id, DWORD value) {
  // Modules may change block.value; the value left there is the answer, and it is the offered
  // value when no module changes it.
  PrintQualityEventBlock block{d, FindFieldById(context, id), value};
  NotifyModules(context, MODEV_MODEL_DEFAULT, &block);
  return block.value;
}

}  // namespace

bool MergePublicFields(BYTE* d, const BYTE* incoming, DriverContext* context) {
  // With nothing to merge the result is true; only a failed read reports false.
  if (!d || !incoming || !context || !context->settings) return true;
  const DEVMODEW s = PublicOf(incoming);
  const ProductRecord* product = ProductOf(context);
  // f is a local copy, so the paper adjustments below change what is merged without touching the
  // incoming device-mode.
  DWORD f = s.dmFields;

  for (const RawCopy& c : kRawCopies) {
    if (f & c.bit) WriteFieldRawById(context, c.id, IncomingValue(s, c.id));
  }

  // Default source and orientation are checked after the raw copy; a rejected value takes the
  // model default or the product's, and the bit is set either way.
  if (f & DM_DEFAULTSOURCE) {
    const DWORD v = S16(s.dmDefaultSource);
    if (IsDefaultSourceValid(v, context)) {
      WriteFieldRawById(context, fid::dmDefaultSource, v);
    } else {
      ModelOrProductDefault(context, fid::dmDefaultSource, product->defaultSource);
    }
    SetFieldsBits(context, DM_DEFAULTSOURCE);
  }
  if (f & DM_ORIENTATION) {
    const DWORD v = S16(s.dmOrientation);
    if (IsOrientationValid(v, context)) {
      WriteFieldRawById(context, fid::dmOrientation, v);
    } else {
      ModelOrProductDefault(context, fid::dmOrientation, product->orientation);
    }
    SetFieldsBits(context, DM_ORIENTATION);
  }

  // A DMPAPER_USER code is merged as a custom size: the paper-code bit gives way to the length and
  // width bits.
  if (S16(s.dmPaperSize) == kUserPaper) f = (f & ~DM_PAPERSIZE) | DM_PAPERLENGTH | DM_PAPERWIDTH;
  // With kdmFuncSelectFreeShortOver at 1 the opposite holds, overriding the line before: length
  // and width are dropped and only the paper code is merged.
  if (ReadFieldRawById(context, fid::kdmFuncSelectFreeShortOver) == 1) {
    f = (f & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | DM_PAPERSIZE;
  }
  // A free-size read failure ends the merge here, before scale and the later fields are touched.
  if (!MergePaper(d, s, f, context)) return false;

  if (f & DM_SCALE) {
    const DWORD v = Bounded(context, fid::dmScale, S16(s.dmScale), static_cast<std::int32_t>(product->scaleMin),
                            static_cast<std::int32_t>(product->scaleMax), product->scale);
    WriteFieldRawById(context, fid::dmScale, v);
  }
  // DM_SCALE is cleared whether or not a scale was written.
  ClearFieldsBits(context, DM_SCALE);
  if (f & DM_COPIES) {
    const DWORD v = Bounded(context, fid::dmCopies, S16(s.dmCopies), static_cast<std::int32_t>(product->copiesMin),
                            static_cast<std::int32_t>(product->copiesMax), product->copies);
    WriteFieldRawById(context, fid::dmCopies, v);
    SetFieldsBits(context, DM_COPIES);
  }
  // A rejected media type takes the product's; the media-type bit is left as the context had it.
  if (f & DM_MEDIATYPE) {
    WriteFieldRawById(context, fid::dmMediaType,
                      IsMediaTypeValid(s.dmMediaType, context) ? s.dmMediaType : product->mediaType);
  }
  if ((f & DM_PRINTQUALITY) && !MergePrintQuality(d, incoming, context)) return false;
  // The Y resolution follows dmPrintQuality even when no quality came in, and its bit is set.
  WriteFieldRawById(context, fid::dmYResolution, ReadFieldRawById(context, fid::dmPrintQuality));
  SetFieldsBits(context, DM_YRESOLUTION);

  if (f & DM_DUPLEX) {
    const DWORD v = S16(s.dmDuplex);
    // A rejected duplex or colour still sets its bit; TrueType, ICM and dither defaults below do
    // not.
    TakeValidOrProduct(context, fid::dmDuplex, DM_DUPLEX, v, IsDuplexValid(v, context), product->duplex, true);
  }
  if (f & DM_COLOR) {
    const DWORD v = S16(s.dmColor);
    TakeValidOrProduct(context, fid::dmColor, DM_COLOR, v, IsColorValid(v, context), product->color, true);
  }
  if (f & DM_TTOPTION) {
    const DWORD v = S16(s.dmTTOption);
    TakeValidOrProduct(context, fid::dmTTOption, DM_TTOPTION, v, IsTTOptionValid(v, context), product->ttOption, false);
  }

  // Collate starts off with its bit clear; only a model that supports collate gets the bit, with
  // the incoming value when one came and kdmFuncSelectSort otherwise.
  ClearFieldsBits(context, DM_COLLATE);
  WriteFieldRawById(context, fid::dmCollate, 0);
  if (IsCollateSupported(context)) {
    SetFieldsBits(context, DM_COLLATE);
    const bool on = (f & DM_COLLATE) ? s.dmCollate == DMCOLLATE_TRUE
                                     : ReadFieldRawById(context, fid::kdmFuncSelectSort) != 0;
    WriteFieldRawById(context, fid::dmCollate, on ? 1 : 0);
  }

  if (f & DM_ICMMETHOD) {
    TakeValidOrProduct(context, fid::dmICMMethod, DM_ICMMETHOD, s.dmICMMethod, IsIcmMethodValid(s.dmICMMethod, context),
                       product->icmMethod, false);
  }
  if (f & DM_ICMINTENT) {
    TakeValidOrProduct(context, fid::dmICMIntent, DM_ICMINTENT, s.dmICMIntent, IsIcmIntentValid(s.dmICMIntent, context),
                       product->icmIntent, false);
  }
  if (f & DM_DITHERTYPE) {
    TakeValidOrProduct(context, fid::dmDitherType, DM_DITHERTYPE, s.dmDitherType,
                       IsDitherTypeValid(s.dmDitherType, context), product->ditherType, false);
  }
  return true;
}

bool MergePrintQuality(BYTE* d, const BYTE* incoming, DriverContext* context) {
  if (!d || !incoming || !context || !context->settings || !context->work) return true;
  const DEVMODEW s = PublicOf(incoming);
  const ProductRecord* product = ProductOf(context);
  const DWORD mergeFlags = context->work->mergeFlags;

  const DWORD v = S16(s.dmPrintQuality);
  // A DMRES_ code takes the model or product default, and a valid value is kept. Otherwise the
  // modules are asked when the resolution field exists, else the product's value is used.
  if (IsDmresValue(v)) {
    ModelOrProductDefault(context, fid::dmPrintQuality, product->printQuality);
  } else if (IsPrintQualityValid(v, context)) {
    WriteFieldRawById(context, fid::dmPrintQuality, v);
  } else if (FindFieldById(context, fid::kdmDstResolutionW)) {
    WriteFieldRawById(context, fid::dmPrintQuality, AskModulesForQuality(d, context, fid::kdmDstResolutionW, v));
  } else {
    WriteFieldRawById(context, fid::dmPrintQuality, product->printQuality);
  }

  const DWORD quality = ReadFieldRawById(context, fid::dmPrintQuality);
  DWORD r = quality;
  WORD target = fid::kdmDstResolutionW;
  const ImageRef resolution = GetOptionForFeature(fid::kdmDstResolutionW, context);
  // With a Numeric resolution option, the resolution is held as a code in kdmDstResolutionBoth.
  // Each code for the dpi is tried until the option accepts one, and the bare dpi is used when
  // none passes.
  if (resolution && OptionTypeOf(resolution) == OPTTYPE_NUMERIC) {
    target = fid::kdmDstResolutionBoth;
    const DWORD current = ReadFieldRawById(context, fid::kdmDstResolutionBoth);
    const ResolutionRecord* row = FindResolutionRecord(static_cast<WORD>(current));
    // With the user macro on, a current code whose horizontal dpi already equals the quality is
    // kept as it is.
    if (ReadFieldRawById(context, fid::kdmUseUserMacro) == 1 && row && row->horizontal == quality) {
      r = current;
    } else {
      WORD code = FindResolutionCodeByDpi(quality);
      while (code != 0 && !OptionPasses(context, fid::kdmDstResolutionBoth, code)) {
        code = NextResolutionCodeForDpi(quality, code);
      }
      r = code != 0 ? code : quality;
    }
  }
  // A rejected value is left to the modules. For a code, their answer is turned back into its
  // horizontal dpi, and an unknown code leaves dmPrintQuality as it was.
  if (FindFieldById(context, target) && !OptionPasses(context, target, r)) {
    const DWORD answer = AskModulesForQuality(d, context, target, r);
    if (target == fid::kdmDstResolutionBoth) {
      if (const ResolutionRecord* row = FindResolutionRecord(static_cast<WORD>(answer))) {
        WriteFieldRawById(context, fid::dmPrintQuality, row->horizontal);
      }
    } else {
      WriteFieldRawById(context, fid::dmPrintQuality, answer);
    }
  }

  const DWORD macro = ReadFieldRawById(context, fid::kdmUserPrintMacro);
  // Only a road document with a prompt, and a macro in 32..39 (or 160 outside the settings API
  // build), takes the macro's resolution.
  if (ReadFieldRawById(context, fid::kdmUseUserMacro) == 1 && (mergeFlags & MERGE_ROAD_DOCUMENT) &&
      (mergeFlags & MERGE_PROMPT) && IsUserMacroQuality(macro)) {
    const DWORD remembered = ReadFieldRawById(context, fid::dmPrintQuality);
    // The macro's resolution as its entry stores it; an entry that could not be applied
    // fails the merge with its error (the resolution the settings held is no answer).
    const int pushed = PushSettingsSnapshot(context);
    // Entry index is macro - 32, so macro 35 applies entry 3. When the snapshot was pushed it is
    // popped afterwards, so of the applied entry only the resolution read below is kept.
    const bool applied = ApplyQualityByIndex(context, static_cast<int>(macro - 32));
    // Captured at once, so the calls that follow cannot overwrite the apply's error.
    const DWORD error = GetLastError();
    const DWORD macroResolution = ReadFieldRawById(context, fid::kdmDstResolutionW);
    if (pushed) PopSettingsSnapshot(context, 1);
    if (!applied) {
      // A failure without an error code reports ERROR_READ_FAULT, so the caller always sees a
      // cause.
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_READ_FAULT);
      return false;
    }
    if (macroResolution != remembered) WriteFieldRawById(context, fid::dmPrintQuality, macroResolution);
  }

  if (!(mergeFlags & MERGE_SETTINGS_FILE)) {
    // Outside a settings-file merge, a nonzero resolution limit replaces the quality outright.
    if (const WORD limit = GetResolutionLimit(context)) WriteFieldRawById(context, fid::dmPrintQuality, limit);
  }
  SetFieldsBits(context, DM_PRINTQUALITY);
  return true;
}

bool ApplyUserMacroQuality(DriverContext* context) {
  if (!context || !context->settings || !context->work) return true;
  const DWORD macro = ReadFieldRawById(context, fid::kdmUserPrintMacro);
  if (ReadFieldRawById(context, fid::kdmUseUserMacro) != 1 || !IsUserMacroQuality(macro)) return true;
  WCHAR key[32] = {};
  // The entry index is macro - 32, as in MergePrintQuality.
  MakeQualityKey(key, static_cast<int>(macro - 32));
  // An entry whose file could not be read is not an entry without one: the merge fails with
  // the read's error rather than carry the entry's name without its settings.
  WCHAR path[MAX_PATH + 1] = {};
  const ReadAnswer file = QualityEntryFile(context, key, path);
  if (file == ReadAnswer::kFailed) return false;
  // An entry without a file is not an error; only a found file is loaded.
  if (file == ReadAnswer::kValue) LoadSettingsFile(context->hPrinter, path, kSettingsFileLoadFlags, context);
  // The rendering build never loads the quality name.
  if ((context->work->mergeFlags & MERGE_KEEP_DISABLED) && !IsRenderingBuild() && !LoadQualityName(context, key))
    return false;
  return true;
}

bool ReconcilePublicFields(BYTE* d, const BYTE* incoming, DriverContext* context) {
  if (!d || !incoming || !context || !context->settings || !context->work) return true;
  const DEVMODEW s = PublicOf(incoming);
  const DEVMODEW before = PublicOf(d);
  // Only the fields marked in both the incoming and the context's device-mode are reconciled.
  const DWORD both = before.dmFields & s.dmFields;

  if (both & DM_DUPLEX) {
    const DWORD a = S16(before.dmDuplex);
    // Public duplex 2 or 3 together with the orientation picks the binding: 2 in landscape or 3 in
    // portrait counts as top binding.
    if (a == 2 || a == 3) {
      const bool landscape = before.dmOrientation == DMORIENT_LANDSCAPE;
      const bool topBinding = (a == 2 && landscape) || (a == 3 && !landscape);
      if (ReadFieldRawById(context, fid::kdmFuncSelectDuplex) != 0) {
        DWORD t = ReadFieldRawById(context, fid::kdmDuplexType);
        // A duplex type not allowed for the binding is replaced by the first allowed candidate (17
        // or 20 for top binding, 19 or 22 otherwise), else by 1 or 3.
        if (topBinding) {
          if (!IsValueAllowedByIndex(0, t)) t = IsValueAllowedByIndex(9, t) ? 17 : IsValueAllowedByIndex(10, t) ? 20 : 1;
        } else {
          if (!IsValueAllowedByIndex(1, t)) t = IsValueAllowedByIndex(11, t) ? 19 : IsValueAllowedByIndex(12, t) ? 22 : 3;
        }
        WriteFieldRawById(context, fid::kdmDuplexType, t);
      } else {
        WriteFieldRawById(context, fid::kdmFuncSelectDuplex, 1);
        WriteFieldRawById(context, fid::kdmDuplexType, topBinding ? 1 : 3);
      }
    } else if (ReadFieldRawById(context, fid::wdmCustomFunc0) == 0) {
      WriteFieldRawById(context, fid::kdmFuncSelectDuplex, 0);
    }
  }
  // Only the low 16 bits of the public media type are kept.
  if (both & DM_MEDIATYPE) WriteFieldRawById(context, fid::kdmMediaType, before.dmMediaType & 0xFFFF);

  ApplyCurrentStamp(context);
  if (!ApplyUserMacroQuality(context)) return false;
  NotifyModules(context, MODEV_RECHECK_PROFILES, nullptr);
  NotifyModules(context, MODEV_PUBLIC_TAKEN, nullptr);
  CallModuleItemHooks(context, BIF_SHOW_CURRENT_PROFILE);

  // Outside a settings-file merge, the resolution fields follow the public quality again after the
  // modules have run.
  if (!(context->work->mergeFlags & MERGE_SETTINGS_FILE)) SyncResolutionFromPublic(d, context);

  const DEVMODEW now = PublicOf(d);
  const bool customSize = (now.dmFields & DM_PAPERLENGTH) && (now.dmFields & DM_PAPERWIDTH) &&
                          now.dmPaperLength > 0 && now.dmPaperWidth > 0 && !(now.dmFields & DM_PAPERSIZE);
  // A custom size present in both (unless both carry a paper code) recomputes the printable area;
  // else a paper code derives the paper geometry; else orientation alone redoes whichever of the
  // two fits the current paper.
  if ((both & DM_PAPERLENGTH) && (both & DM_PAPERWIDTH) && now.dmPaperWidth > 0 && now.dmPaperLength > 0 &&
      !((now.dmFields & DM_PAPERSIZE) && (s.dmFields & DM_PAPERSIZE))) {
    ComputePrintableArea(d, context);
  } else if (both & DM_PAPERSIZE) {
    DerivePaperGeometry(S16(now.dmPaperSize), fid::dmPaperSize, context, d);
  } else if (both & DM_ORIENTATION) {
    if (customSize) {
      ComputePrintableArea(d, context);
    } else if (now.dmFields & DM_PAPERSIZE) {
      DerivePaperGeometry(S16(now.dmPaperSize), fid::dmPaperSize, context, d);
    }
  }
  // The output paper's imageable area is derived after every reconcile.
  DeriveImageableArea(ReadFieldRawById(context, fid::kdmOutPaperSize), fid::kdmOutPaperSize, context, d);

  SetStateByte(context, 712, ReadFieldRawById(context, fid::kdmUIModeChange) != 0 ? 1 : 0);
  SetStateByte(context, 713, IsBidiEnabled(context) ? 1 : 0);
  SetStateByte(context, 714, IsPrinterConnection(context) ? 1 : 0);

  WCHAR other[4] = {};
  // A missing or empty kdmOther string lets SetModelDeviceString fill in the model's device
  // string.
  if (!GetFieldString(context, FindFieldById(context, fid::kdmOther), other, 4) || other[0] == 0) {
    SetModelDeviceString(context);
  }
  WriteFieldRawById(context, fid::wdmUIStart, 0);
  // Every field is validated last, after all the values above are written.
  ValidateOrDefaultAll(context, VOD_VALIDATE);
  return true;
}
