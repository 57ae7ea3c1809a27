/*
 * Checks LogFailure through LogCapture, which collects the lines written while it lives. A line
 * reads kaldo, the kind, the path in quotes when there is one (turned from Shift-JIS into UTF-8),
 * then the reason. Repeats of the same kind, path and reason give one line, yet two identical
 * ERROR calls with no path both appear.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/support/log_capture.h"

TEST(Log, OneLineShapeWithTheGamePathInUtf8) {
  LogCapture log;
  LogFailure("picture", "BMP/White.bmp", "BMP: file too short for its headers");
  LogFailure("unit record", "DATA/ガルデン.data", "no section");  // the literal is Shift-JIS
  LogFailure("OpenGL device", "", "no window");
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0], "kaldo: picture \"BMP/White.bmp\": BMP: file too short for its headers");
  EXPECT_EQ(log.Lines()[1], reinterpret_cast<const char*>(u8"kaldo: unit record \"DATA/ガルデン.data\": no section"));
  EXPECT_EQ(log.Lines()[2], "kaldo: OpenGL device: no window");
}

TEST(Log, TheSameFailureIsWrittenOnce) {
  LogCapture log;
  for (int i = 0; i < 3; ++i) LogFailure("sound", "WAV/decide2.wav", "cannot be opened");
  LogFailure("sound", "WAV/decide2.wav", "not a RIFF WAVE file");  // another reason is another line
  LogFailure("sound", "WAV/cancel.wav", "cannot be opened");
  // Five calls make three lines: three repeats of decide2 that cannot be opened, then decide2 that
  // is not RIFF, then cancel.
  EXPECT_EQ(log.Lines().size(), 3u);
  // A message box's copy names no file: each box shown is one line.
  LogFailure("ERROR", "", "no battle");
  LogFailure("ERROR", "", "no battle");
  EXPECT_EQ(log.Count({"ERROR"}), 2u);
}

TEST(Log, EachCaptureStartsAfresh) {
  {
    LogCapture first;
    LogFailure("model", "XFILE/Tree.x", "cannot be opened");
    EXPECT_EQ(first.Lines().size(), 1u);
  }
  LogCapture second;
  LogFailure("model", "XFILE/Tree.x", "cannot be opened");
  EXPECT_EQ(second.Lines().size(), 1u);
}
