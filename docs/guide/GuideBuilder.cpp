// Builds the user's guide from docs/guide/guide.md: one HTML file with its pictures beside it,
// and the same text as an A4 PDF. Qt's own Markdown reader and PDF writer do the work, so the
// build needs no network and nothing beyond Qt.
//
// A heading may end with "{#id}": the id becomes the heading's anchor (guide.html#id), the
// address by which the program opens the guide at a section. Every picture the text shows
// must exist in the pictures' folder, and every id must be unique: otherwise nothing is
// written and the build stops with the reason.
//   usage: tarvix-guide-builder GUIDE.md PICTURES_DIR OUTPUT_DIR
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <cstdio>

namespace {

struct Heading {
  QString text;
  QString id;
};

// Pictures wider than this are scaled down, keeping their proportions: the width in the HTML
// (a window or a browser) and on the PDF's page.
constexpr double kHtmlPictureWidth = 900;
constexpr double kPdfPictureWidth = 470;
constexpr double kHtmlPointSize = 10;
constexpr double kPdfPointSize = 7.5;

bool fail(const QString& text) {
  std::fprintf(stderr, "tarvix-guide-builder: %s\n", qPrintable(text));
  return false;
}

// Takes the "{#id}" marks off the headings and returns the headings that carried one, in order.
bool takeAnchors(QString& markdown, QList<Heading>& headings) {
  static const QRegularExpression mark(
      QStringLiteral(R"(^(#{1,6}\s+)(.*?)\s*\{#([a-z0-9-]+)\}\s*$)"),
      QRegularExpression::MultilineOption);
  QSet<QString> seen;
  QString out;
  qsizetype last = 0;
  for (auto it = mark.globalMatch(markdown); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString id = m.captured(3);
    if (seen.contains(id)) return fail(QStringLiteral("anchor {#%1} is given twice").arg(id));
    seen.insert(id);
    headings.append({m.captured(2), id});
    out += markdown.mid(last, m.capturedStart() - last) + m.captured(1) + m.captured(2);
    last = m.capturedEnd();
  }
  markdown = out + markdown.mid(last);
  return true;
}

bool checkPictures(const QString& markdown, const QDir& pictures, QStringList& names) {
  static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
  bool ok = true;
  for (auto it = image.globalMatch(markdown); it.hasNext();) {
    const QString name = it.next().captured(1);
    if (!QFileInfo(pictures.filePath(name)).isFile())
      ok = fail(QStringLiteral("picture %1 not found in %2").arg(name, pictures.path()));
    else if (!names.contains(name))
      names.append(name);
  }
  return ok;
}

// Marks each heading that had an id as an anchor of that name.
bool setAnchors(QTextDocument& doc, const QList<Heading>& headings) {
  qsizetype next = 0;
  for (QTextBlock block = doc.begin(); block.isValid() && next < headings.size();
       block = block.next()) {
    if (block.blockFormat().headingLevel() == 0 ||
        block.text().trimmed() != headings[next].text.trimmed())
      continue;
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorNames({headings[next].id});
    cursor.mergeCharFormat(anchor);
    ++next;
  }
  if (next < headings.size())
    return fail(QStringLiteral("heading \"%1\" {#%2} not found after reading the text")
                    .arg(headings[next].text, headings[next].id));
  return true;
}

void fitPictures(QTextDocument& doc, const QDir& pictures, double maxWidth) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QSize size = QImageReader(pictures.filePath(format.name())).size();
      if (size.isEmpty()) continue;
      const double width = std::min<double>(size.width(), maxWidth);
      format.setWidth(width);
      format.setHeight(width * size.height() / size.width());
      QTextCursor cursor(&doc);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

// Tables with ruled cells, as a reader expects them on paper and on screen.
void frameTables(QTextDocument& doc) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextCursor cursor(block);
    QTextTable* table = cursor.currentTable();
    if (!table || table->format().border() == 1) continue;
    QTextTableFormat format = table->format();
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    table->setFormat(format);
  }
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
  return true;
}

bool build(const QString& source, const QDir& pictures, const QDir& out) {
  QFile file(source);
  if (!file.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("cannot read %1: %2").arg(source, file.errorString()));
  QString markdown = QString::fromUtf8(file.readAll());
  QList<Heading> headings;
  QStringList pictureNames;
  if (!takeAnchors(markdown, headings) | !checkPictures(markdown, pictures, pictureNames))
    return false;
  if (!out.exists() && !QDir().mkpath(out.path()))
    return fail(QStringLiteral("cannot create %1").arg(out.path()));

  QTextDocument doc;
  doc.setBaseUrl(QUrl::fromLocalFile(pictures.absolutePath() + QLatin1Char('/')));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(kHtmlPointSize);
  doc.setDefaultFont(font);
  doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
  doc.setMetaInformation(QTextDocument::DocumentTitle,
                         QStringLiteral("Tarvix: руководство пользователя"));
  if (!setAnchors(doc, headings)) return false;
  // Loaded now: the PDF is printed from a copy of the document, which resolves no file names.
  for (const QString& name : pictureNames)
    doc.addResource(QTextDocument::ImageResource, QUrl(name), QImage(pictures.filePath(name)));
  frameTables(doc);

  fitPictures(doc, pictures, kHtmlPictureWidth);
  if (!writeFile(out.filePath(QStringLiteral("guide.html")), doc.toHtml().toUtf8())) return false;
  for (const QString& name : pictureNames) {
    const QString target = out.filePath(name);
    QFile::remove(target);
    if (!QFile::copy(pictures.filePath(name), target))
      return fail(QStringLiteral("cannot copy %1 to %2").arg(name, out.path()));
  }

  // On paper the text is laid out at the screen's resolution and scaled to the page: a smaller
  // size keeps the commands' lines whole.
  fitPictures(doc, pictures, kPdfPictureWidth);
  font.setPointSizeF(kPdfPointSize);
  doc.setDefaultFont(font);
  const QString pdfPath = out.filePath(QStringLiteral("guide.pdf"));
  QPdfWriter pdf(pdfPath + QStringLiteral(".part"));
  pdf.setTitle(doc.metaInformation(QTextDocument::DocumentTitle));
  pdf.setCreator(QStringLiteral("Tarvix"));
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                QMarginsF(18, 15, 15, 15), QPageLayout::Millimeter));
  doc.print(&pdf);
  QFile::remove(pdfPath);
  if (!QFile::rename(pdfPath + QStringLiteral(".part"), pdfPath))
    return fail(QStringLiteral("cannot write %1").arg(pdfPath));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Laid out and printed without a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: tarvix-guide-builder GUIDE.md PICTURES_DIR OUTPUT_DIR\n");
    return 2;
  }
  return build(QString::fromLocal8Bit(argv[1]), QDir(QString::fromLocal8Bit(argv[2])),
               QDir(QString::fromLocal8Bit(argv[3])))
             ? 0
             : 1;
}
