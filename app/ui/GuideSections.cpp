/*
 * Maps the Qt object names of tabs, windows and dialogs to guide anchors through one fixed table
 * that is searched in order. An unknown name yields an empty string, which callers take to mean
 * there is no section.
 */
#include "app/ui/GuideSections.h"

#include <array>
#include <utility>

namespace {

// The tabs (pages of PageControl1) in their order, then the main window, then its windows and
// dialogs.
constexpr std::array<std::pair<const char*, const char*>, 19> kSections{{
    {"TabSheetMain", "tab-main"},          {"TabSheetFirm", "tab-errors"},
    {"TabSheetService", "tab-service"},    {"TabSheetLogTime", "tab-logtime"},
    {"TabSheetControl", "tab-control"},    {"TabSheet1", "tab-diagram"},
    {"TabSheetTest", "tab-test"},          {"Form1", "main-window"},
    {"Form3", "dialog-password"},          {"ConparDlg", "dialog-link"},
    {"Form2", "dialog-program"},           {"Form4", "dialog-motor-voltage"},
    {"CompareDlg", "dialog-compare"},      {"FormProfile", "dialog-profile"},
    {"FormSteps", "dialog-steps"},         {"FormCurrentWindow", "dialog-current-windows"},
    {"FormScan", "window-scan"},           {"FormTraffic", "window-traffic"},
    {"FormProtocols", "window-protocols"},
}};

}  // namespace

namespace guidesections {

// A linear search over the table compares Latin-1 text, and the first match wins: "Form3" gives
// "dialog-password", while "FormGuide" is absent and gives an empty string.
QString anchorFor(const QString& objectName) {
  for (const auto& [name, anchor] : kSections)
    if (objectName == QLatin1String(name)) return QString::fromLatin1(anchor);
  return {};
}

QStringList objectNames() {
  QStringList names;
  // Names come out in table order: the seven tabs, then Form1, then the dialogs and windows.
  for (const auto& entry : kSections) names << QString::fromLatin1(entry.first);
  return names;
}

}  // namespace guidesections
