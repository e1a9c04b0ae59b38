#include "engine/picture/metafile_svg_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QXmlStreamReader>

namespace moravel {
namespace {

// Deeper than any converter nests its groups; bounds the renderer's recursion.
constexpr int kMaxDepth = 1000;

// What libwmf's SVG device and libemf2svg write, and the few plain drawing elements beside.
bool knownElement(QStringView name) {
  static constexpr const char16_t* known[] = {
      u"svg",  u"g",        u"defs",    u"desc", u"title",    u"clipPath", u"pattern",
      u"path", u"rect",     u"circle",  u"ellipse", u"line",  u"polyline", u"polygon",
      u"text", u"tspan",    u"image",   u"use"};
  return std::any_of(std::begin(known), std::end(known), [&](const char16_t* k) { return name == QStringView(k); });
}

// A reference, shortened for a message.
std::string shown(QStringView ref) {
  const QString text = ref.left(60).toString() + (ref.size() > 60 ? QStringLiteral("...") : QString());
  return "\"" + text.toStdString() + "\"";
}

// The id a reference names when it is local ("#id"), nothing otherwise.
std::optional<QString> localId(QStringView ref) {
  ref = ref.trimmed();
  if (ref.size() < 2 || ref.front() != u'#') return std::nullopt;
  return ref.sliced(1).toString();
}

// A picture embedded as data, of a kind the renderer decodes as a plain raster: the renderer
// decodes what follows the last "base64," and guesses the kind from the bytes, so the bytes
// decide, not the declared type.
bool embeddedRaster(QStringView ref) {
  if (!ref.startsWith(u"data:image/")) return false;
  const qsizetype marker = ref.lastIndexOf(u"base64,");
  if (marker < 0) return false;
  const QByteArray bytes = QByteArray::fromBase64(ref.sliced(marker + 7).toLatin1());
  return bytes.startsWith("\x89PNG\r\n\x1A\n") || bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("BM");
}

// The document's references between ids, for cycles: an element with an id draws what it
// refers to and the elements with ids inside it.
class ReferenceGraph {
 public:
  void add(const QString& from, const QString& to) { edges_[from].push_back(to); }

  // An id on a cycle, or nothing.
  std::optional<QString> cycle() const {
    enum class Mark { Open, Done };
    std::map<QString, Mark> marks;
    for (const auto& start : edges_) {
      if (marks.count(start.first)) continue;
      // Depth-first, without recursion: each entry is an id and how many of its edges are done.
      std::vector<std::pair<QString, std::size_t>> path{{start.first, 0}};
      marks[start.first] = Mark::Open;
      while (!path.empty()) {
        auto& [id, next] = path.back();
        const auto found = edges_.find(id);
        if (found == edges_.end() || next >= found->second.size()) {
          marks[id] = Mark::Done;
          path.pop_back();
          continue;
        }
        const QString& to = found->second[next++];
        const auto mark = marks.find(to);
        if (mark == marks.end()) {
          marks[to] = Mark::Open;
          path.emplace_back(to, 0);
        } else if (mark->second == Mark::Open) {
          return to;
        }
      }
    }
    return std::nullopt;
  }

 private:
  std::map<QString, std::vector<QString>> edges_;
};

}  // namespace

std::string foreignMetafileSvg(const QByteArray& svg) {
  QXmlStreamReader xml(svg);
  xml.setNamespaceProcessing(false);  // as the renderer reads it: "xlink:href" is a plain name
  ReferenceGraph graph;
  std::vector<std::optional<QString>> open;  // per open element: the nearest id at or above it
  bool root = true;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::DTD:
        if (!xml.entityDeclarations().isEmpty() || !xml.notationDeclarations().isEmpty() ||
            xml.text().contains(u'[')) {
          return "its drawing declares entities of its own";
        }
        break;
      case QXmlStreamReader::EntityReference:
      case QXmlStreamReader::ProcessingInstruction:
        return "its drawing holds markup no metafile converter writes (" + xml.tokenString().toStdString() + ")";
      case QXmlStreamReader::StartElement: {
        const QStringView name = xml.qualifiedName();
        if (!knownElement(name) || (root && name != u"svg")) {
          return "its drawing holds <" + name.left(40).toString().toStdString() + ">, which no metafile converter writes";
        }
        root = false;
        if (open.size() >= kMaxDepth) return "its drawing is nested too deeply";
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView id = attributes.value(QStringLiteral("id"));
        const std::optional<QString> above = open.empty() ? std::nullopt : open.back();
        const std::optional<QString> self = id.isEmpty() ? above : std::optional<QString>(id.toString());
        if (!id.isEmpty() && above) graph.add(*above, *self);
        for (const QXmlStreamAttribute& attribute : attributes) {
          const QStringView value = attribute.value();
          const QStringView attributeName = attribute.qualifiedName();
          if (attributeName == u"href" || attributeName.endsWith(u":href")) {
            if (name == u"image") {
              if (!embeddedRaster(value)) return "its drawing refers to a picture outside itself: " + shown(value);
            } else if (name == u"use") {
              const std::optional<QString> target = localId(value);
              if (!target) return "its drawing refers to something outside itself: " + shown(value);
              if (self) graph.add(*self, *target);
            } else {
              return "its drawing holds a reference no metafile converter writes: " + shown(value);
            }
          }
          for (qsizetype at = 0; (at = value.indexOf(u"url(", at, Qt::CaseInsensitive)) >= 0;) {
            at += 4;
            const qsizetype close = value.indexOf(u')', at);
            QStringView inner = value.sliced(at, (close < 0 ? value.size() : close) - at).trimmed();
            if (inner.size() >= 2 && (inner.front() == u'"' || inner.front() == u'\'') && inner.back() == inner.front()) {
              inner = inner.sliced(1, inner.size() - 2);
            }
            const std::optional<QString> target = close < 0 ? std::nullopt : localId(inner);
            if (!target) return "its drawing refers to something outside itself: " + shown(value.sliced(at - 4));
            if (self) graph.add(*self, *target);
            at = close + 1;
          }
        }
        open.push_back(self);
        break;
      }
      case QXmlStreamReader::EndElement:
        open.pop_back();
        break;
      default:
        break;
    }
  }
  if (xml.hasError()) return "its drawing cannot be read (" + xml.errorString().toStdString() + ")";
  if (root) return "its drawing is empty";
  if (const std::optional<QString> id = graph.cycle()) {
    return "its drawing refers to itself without end (through \"#" + id->left(40).toStdString() + "\")";
  }
  return {};
}

}  // namespace moravel
