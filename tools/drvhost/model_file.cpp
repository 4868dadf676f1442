/*
 * Checks a printer's model file before a command gives the printer to the driver. The file is read
 * whole, parsed, built into a model image and searched for a gap, and whichever step fails becomes
 * one sentence naming the file. PrinterModelProblem finds the installed printer's data file
 * through its driver's level-2 information, maps that Windows path to a host path and runs the
 * same check. It then adds the reinstall command to the sentence.
 */
#include "model_file.h"

#include <vector>

#include "base/memory.h"
#include "host_files.h"
#include "host_text.h"
#include "model/model_completeness.h"
#include "model/model_image_build.h"
#include "model/statement_dispatch.h"
#include "plat/paths.h"
#include "win/errors.h"
#include "win/spool.h"

namespace drvhost {

std::string ModelFileProblem(const std::string& hostPath, const std::string& shown) {
  std::string bytes, error;
  const std::string file = "the model file " + shown;
  if (!ReadInputFile(hostPath, "model file", kMaxTextFile, bytes, error)) return error;
  if (bytes.empty()) return file + " is empty";
  ModelParse* parse = ParseModelBytes(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  if (!parse) {
    // A refusal with a nonzero line names the refused statement and the reason when one is given;
    // with no line the failure is reported as memory running short.
    const ModelRefusal refusal = LastModelRefusal();
    if (refusal.line)
      return file + " cannot be used: its statement " + refusal.statement + " on line " +
             std::to_string(refusal.line) + " is refused" +
             (refusal.because.empty() ? std::string() : ": " + refusal.because);
    return file + " cannot be read (the memory for it ran short)";
  }
  ModelImage* image = CopyModelImage(parse);  // frees the parse
  if (!image) return file + " cannot be used: its model could not be built";
  const ModelGap gap = FindModelGap(image);
  // The image serves only the gap check, so it is freed before the answer is built.
  FreeMem(image);
  return gap == ModelGap::None ? std::string() : file + " " + ModelGapWords(gap);
}

std::string PrinterModelProblem(HANDLE printer, const std::string& printerName, const std::string& root) {
  DWORD needed = 0;
  // The first call only asks for the size. A size below DRIVER_INFO_2W, a failed second call, an
  // empty data file name or an unmappable path all answer empty, so the printer goes on unchecked.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  if (!info->pDataFile || !info->pDataFile[0]) return {};
  std::string host;
  if (plat::MapPath(info->pDataFile, host) != ERROR_SUCCESS) return {};
  std::string problem = ModelFileProblem(host, U8(info->pDataFile));
  if (problem.empty()) return {};
  return problem + "; the driver cannot use the printer \"" + printerName +
         "\" until its model file is sound: install the printer again from a sample folder with a sound model "
         "file (drvhost install --replace " + root + " \"" + printerName + "\" <sample folder>)";
}

}  // namespace drvhost
