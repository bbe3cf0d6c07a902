#pragma once

#include <QString>
#include <QStringList>

// Where the user's guide opens for what is in front: the Qt object name of a main-window tab
// or of a window or dialog, and the anchor of its section in the guide (docs/guide/guide.md,
// a heading's "{#anchor}"). The guide's build keeps the anchors; a test holds the two together.
namespace guidesections {

// The anchor of the guide's first page, for a window the guide has no section of.
inline constexpr const char* kTop = "top";
// What the program's messages mean and what to do about them: the section for a message box.
inline constexpr const char* kMessages = "messages";

// The section of the tab or window with this object name; empty when the guide has none.
QString anchorFor(const QString& objectName);

// Every object name with a section, for the tests.
QStringList objectNames();

}  // namespace guidesections
