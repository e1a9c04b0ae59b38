// Metafile text that looks like markup stays text, and SVG that reaches beyond itself (other
// files, itself, a FIFO) is refused before anything draws it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "engine/base/engine_error.h"
#include "engine/picture/metafile_convert.h"
#include "engine/picture/metafile_svg_check.h"
#include "engine/render/picture_frame.h"
#include "tests/engine/picture_test_support.h"
#include "tests/engine/wmf_test_records.h"

namespace moravel {
namespace {

using testing::Le;
using testing::wmfOf;
using testing::wmfRecord;

// A metafile 1000 x 100 units large that writes text in black, 40 units high, at (10, 50).
std::vector<std::uint8_t> wmfWithText(const std::string& text) {
  Le font;
  font.u16(40).u16(0).u16(0).u16(0).u16(400).u16(0).u16(0).u16(0).u16(0);  // height ... flags
  std::vector<std::uint8_t> face(32, 0);
  const std::string arial = "Arial";
  std::copy(arial.begin(), arial.end(), face.begin());
  font.raw(face);
  Le out;
  out.u16(static_cast<int>(text.size())).raw(std::vector<std::uint8_t>(text.begin(), text.end()));
  if (text.size() % 2 != 0) out.b.push_back(0);
  out.u16(50).u16(10);  // y, x
  return wmfOf({
      wmfRecord(0x103, Le().u16(8).b),              // SetMapMode(MM_ANISOTROPIC)
      wmfRecord(0x20C, Le().u16(100).u16(1000).b),  // SetWindowExt(1000, 100)
      wmfRecord(0x2FB, font.b),                     // CreateFontIndirect
      wmfRecord(0x12D, Le().u16(0).b),              // SelectObject
      wmfRecord(0x102, Le().u16(1).b),              // SetBkMode(TRANSPARENT)
      wmfRecord(0x521, out.b),                      // TextOut
  });
}

// An enhanced metafile 1000 x 100 pixels large that writes text (as UTF-16) at (10, 50).
std::vector<std::uint8_t> emfWithText(const std::string& text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  const std::uint32_t stringBytes = (2 * n + 3) / 4 * 4;
  Le textOut;  // the font records go before it
  textOut.u32(84).u32(76 + stringBytes + 4 * n);                 // EMR_EXTTEXTOUTW, size
  textOut.u32(0).u32(0).u32(999).u32(99);                        // bounds
  textOut.u32(1).u32(0x3F800000).u32(0x3F800000);                // GM_COMPATIBLE, scales 1.0
  textOut.u32(10).u32(50).u32(n).u32(76).u32(0);                 // reference, chars, offset, options
  textOut.u32(0).u32(0).u32(0).u32(0).u32(76 + stringBytes);     // rectangle, offset of the advances
  for (const char c : text) textOut.u16(static_cast<unsigned char>(c));
  textOut.b.resize(76 + stringBytes, 0);
  for (std::uint32_t i = 0; i < n; ++i) textOut.u32(9);
  Le font;
  font.u32(82).u32(104).u32(1);                                  // EMR_EXTCREATEFONTINDIRECTW, object 1
  font.u32(static_cast<std::uint32_t>(-40)).u32(0).u32(0).u32(0).u32(400).u32(0).u32(0);  // 40 high ... flags
  for (const char c : std::string("Arial")) font.u16(c);
  font.b.resize(104, 0);
  const std::vector<std::uint8_t> select = Le().u32(37).u32(12).u32(1).b;  // EMR_SELECTOBJECT
  const std::vector<std::uint8_t> end = Le().u32(14).u32(20).u32(0).u32(16).u32(20).b;  // EMR_EOF
  textOut.b.insert(textOut.b.begin(), select.begin(), select.end());
  textOut.b.insert(textOut.b.begin(), font.b.begin(), font.b.end());
  Le header;
  header.u32(1).u32(88).u32(0).u32(0).u32(999).u32(99);          // EMR_HEADER, bounds in pixels
  header.u32(0).u32(0).u32(26458).u32(2646);                     // frame in 0.01 mm (96 per inch)
  header.u32(0x464D4520).u32(0x10000);                           // " EMF", version
  header.u32(static_cast<std::uint32_t>(88 + textOut.b.size() + end.size())).u32(5).u16(2).u16(0);
  header.u32(0).u32(0).u32(0).u32(1000).u32(100).u32(265).u32(26);  // no description; device
  return header.raw(textOut.b).raw(end).b;
}

// Markup that draws a file into the picture, were it taken for markup.
std::string imageMarkup(const QString& path) {
  return "</text><image x=\"0\" y=\"0\" width=\"1000\" height=\"100\" xlink:href=\"" + path.toStdString() +
         "\"/><text>";
}

// What a forked child wrote to its pipe before it ended, or why there is nothing: it
// crashed, or still ran after timeoutMs.
struct ChildOutcome {
  std::optional<std::string> output;
  std::string failure;
};
ChildOutcome inForkedChild(const std::function<std::string()>& work, int timeoutMs) {
  int fds[2];
  if (::pipe(fds) != 0) return {std::nullopt, "no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    const std::string out = work();
    const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string received;
  char chunk[4096];
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);;) {
    pollfd p{fds[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > until) {
      ::kill(child, SIGKILL);
      break;
    }
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    received.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {std::nullopt, "the child failed or took too long"};
  return {received, {}};
}

// Loads the bytes as a picture and draws it into 500 x 50 in a child process, so that a
// renderer that recursed or blocked only fails this call: "refused: <message>" or
// "drawn <red pixels> <dark pixels>".
ChildOutcome loadAndDraw(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  return inForkedChild(
      [&] {
        try {
          const auto picture = Picture::loadFromMemory(bytes, name);
          const QImage frame = renderPicture(*picture, 500, 50, true);
          int red = 0, dark = 0;
          for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
              const QColor c(frame.pixel(x, y));
              red += c.red() > 150 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
              dark += c.lightness() < 100 ? 1 : 0;
            }
          return "drawn " + std::to_string(red) + ' ' + std::to_string(dark);
        } catch (const EngineError& e) {
          return std::string("refused: ") + e.what();
        }
      },
      20000);
}

TEST(MetafileMarkup, TextThatLooksLikeMarkupIsDrawnAsText) {
  testing::ensureGuiApplication();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A picture any user can read: red all over, were it drawn.
  const QString red = dir.filePath("red.png");
  QImage redImage(100, 100, QImage::Format_RGB32);
  redImage.fill(Qt::red);
  ASSERT_TRUE(redImage.save(red));
  // An SVG that names itself: a renderer following it recurses until the stack runs out.
  const QString loop = dir.filePath("loop.svg");
  {
    QFile file(loop);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "width=\"10\" height=\"10\"><image width=\"10\" height=\"10\" xlink:href=\"" +
               loop.toUtf8() + "\"/></svg>");
  }
  // A FIFO nobody writes to: a renderer opening it waits for good.
  const QString fifo = dir.filePath("fifo.png");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

  for (const QString& target : {red, loop, fifo}) {
    const std::string text = imageMarkup(target);
    const std::vector<std::uint8_t> wmf = wmfWithText(text);

    // The text reaches the SVG escaped, once.
    const QByteArray svg = QByteArray::fromStdString(wmfToSvg(wmf.data(), wmf.size()));
    ASSERT_GT(svg.size(), 8);
    EXPECT_FALSE(svg.contains("<image")) << svg.mid(8).constData();
    EXPECT_TRUE(svg.contains("&lt;/text&gt;&lt;image x=&quot;0&quot;")) << svg.mid(8).constData();
    EXPECT_FALSE(svg.contains("&amp;")) << svg.mid(8).constData();

    // Both kinds of metafile draw it as text or are refused, naming the file; neither
    // draws the file named, recurses or waits.
    for (const auto& [file, bytes] : {std::pair{std::string("markup.wmf"), wmf},
                                      std::pair{std::string("markup.emf"), emfWithText(text)}}) {
      const ChildOutcome result = loadAndDraw(bytes, file);
      ASSERT_TRUE(result.output) << file << ", " << target.toStdString() << ": " << result.failure;
      const std::string outcome = *result.output;
      if (outcome.rfind("refused: ", 0) == 0) {
        EXPECT_NE(outcome.find(file), std::string::npos) << outcome;
      } else {
        int redPixels = -1, darkPixels = -1;
        ASSERT_EQ(std::sscanf(outcome.c_str(), "drawn %d %d", &redPixels, &darkPixels), 2) << outcome;
        EXPECT_EQ(redPixels, 0) << file << ", " << target.toStdString();
        EXPECT_GT(darkPixels, 200) << "the text is drawn, " << file << ", " << target.toStdString();
      }
    }
  }
}

TEST(MetafileMarkup, BytesOfEveryKindInTextMakeWellFormedSvg) {
  std::string text;
  for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
  const std::vector<std::uint8_t> wmf = wmfWithText(text);
  const QByteArray svg = QByteArray::fromStdString(wmfToSvg(wmf.data(), wmf.size()));
  ASSERT_GT(svg.size(), 8);
  EXPECT_EQ(foreignMetafileSvg(svg.mid(8)), "");
  EXPECT_TRUE(svg.contains("&lt;=&gt;?@A")) << "markup characters escaped once";
  EXPECT_TRUE(svg.contains("&#233;")) << "Latin-1 e acute as a character reference";
}

// An embedded picture: the PNG signature, or bytes that would make the renderer read an SVG.
QString dataUri(const char* mime, const QByteArray& bytes) {
  return QStringLiteral("data:%1;base64,%2").arg(QLatin1String(mime), QString::fromLatin1(bytes.toBase64()));
}

TEST(MetafileSvgCheck, PassesWhatTheConvertersWriteAndRefusesWhatReachesBeyond) {
  const QString png = dataUri("image/png", QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(20, 'x'));
  const QString nestedSvg = dataUri("image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  const QString svgAsPng = dataUri("image/png", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  struct Case {
    QString body;        // inside <svg>
    std::string refusal;  // empty: passes
  };
  const std::vector<Case> cases = {
      {"<desc>Moravel</desc><path d='M0 0L10 10' style='stroke:black'/><text>a &lt; b</text>", ""},
      {"<defs><clipPath id='clip-1'><rect width='5' height='5'/></clipPath></defs>"
       "<ellipse cx='5' cy='5' rx='2' ry='2' clip-path='url(#clip-1)'/>", ""},
      {"<defs><pattern id='img-1-ref' width='2' height='2'><image id='img-1' xlink:href='" + png + "'/>"
       "</pattern></defs><use xlink:href='#img-1'/><rect fill='url(#img-1-ref)' width='5' height='5'/>", ""},
      {"<image xlink:href='/home/someone/photo.png'/>", "a picture outside itself"},
      {"<image href='file:///etc/passwd'/>", "a picture outside itself"},
      {"<image xlink:href='" + nestedSvg + "'/>", "a picture outside itself"},
      {"<image xlink:href='" + svgAsPng + "'/>", "a picture outside itself"},
      {"<use xlink:href='other.svg#a'/>", "outside itself"},
      {"<rect style='fill:url(/tmp/x.svg#p)' width='5' height='5'/>", "outside itself"},
      {"<rect fill='url(#a' width='5' height='5'/>", "outside itself"},
      {"<rect id='g' width='5' height='5'/><rect xlink:href='#g'/>", "reference no metafile converter writes"},
      {"<g id='a'><use xlink:href='#a'/></g>", "itself without end"},
      {"<use id='a' xlink:href='#b'/><use id='b' xlink:href='#a'/>", "itself without end"},
      {"<clipPath id='c' clip-path='url(#c)'/>", "itself without end"},
      {"<foreignObject/>", "<foreignObject>"},
      {"<style>@import url(x.css);</style>", "<style>"},
      {"<?xml-stylesheet href='x.css'?>", "markup no metafile converter writes"},
      {"<text>unclosed", "cannot be read"},
  };
  for (const Case& c : cases) {
    const QByteArray svg = "<svg xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'>" +
                           c.body.toUtf8() + "</svg>";
    const std::string problem = foreignMetafileSvg(svg);
    if (c.refusal.empty()) {
      EXPECT_EQ(problem, "") << svg.constData();
    } else {
      EXPECT_NE(problem.find(c.refusal), std::string::npos) << svg.constData() << "\n -> " << problem;
    }
  }
  // The document as a whole.
  EXPECT_NE(foreignMetafileSvg("<!DOCTYPE svg [<!ENTITY a 'b'>]><svg>&a;</svg>").find("entities"), std::string::npos);
  EXPECT_EQ(foreignMetafileSvg("<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 20001102//EN' "
                               "'http://www.w3.org/TR/2000/CR-SVG-20001102/DTD/svg-20001102.dtd'><svg/>"), "");
  EXPECT_NE(foreignMetafileSvg("<html/>").find("<html>"), std::string::npos);
  EXPECT_NE(foreignMetafileSvg("").find("cannot be read"), std::string::npos);
  EXPECT_NE(foreignMetafileSvg("<svg>" + QByteArray(2000 * 3, 'x').replace("xxx", "<g>") + "</svg>").find("deeply"),
            std::string::npos);
}

}  // namespace
}  // namespace moravel
