#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

// A folder as the demo leaves it for a production test: mem.ini on COM1 (the caller's line
// stands in for it) and a writable copy of the demo's tp.ini. Call through ASSERT_NO_FATAL_FAILURE.
inline void writeDemoBenchFiles(const QDir& dir, const char* demoTp) {
  QFile mem(dir.filePath("mem.ini"));
  ASSERT_TRUE(mem.open(QIODevice::WriteOnly));
  mem.write("[connect]\r\nport=COM1\r\n");
  mem.close();
  ASSERT_TRUE(QFile::copy(demoTp, dir.filePath("tp.ini")));
  QFile(dir.filePath("tp.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}
