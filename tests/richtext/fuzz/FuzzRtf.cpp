// libFuzzer target of the RTF reader: any input reads or is refused with an Exception, never
// crashes or hangs, and what reads comes back the same through the writer.
#include <stdlib.h>

#include <QGuiApplication>
#include <cstdint>
#include <string_view>

#include "RichTextTestSupport.h"
#include "core/Exceptions.h"
#include "richtext/RichText_p.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt gets no options of its own: libFuzzer's stay with libFuzzer.
  static int qtArgc = 1;
  static char* qtArgv[] = {(*argv)[0], nullptr};
  (void)argc;
  static QGuiApplication app(qtArgc, qtArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  QTextDocument document;
  try {
    richtext::ReadRtf(input, document);
  } catch (const Exception&) {
    return 0;
  }
  QTextDocument back;
  back.setDefaultFont(document.defaultFont());
  richtext::ReadRtf(richtext::WriteRtf(document), back);  // our own files always read
  if (rtftest::Dump(back) != rtftest::Dump(document)) abort();
  return 0;
}
