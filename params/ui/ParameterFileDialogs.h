#pragma once

struct ParameterContext;
class QWidget;

// The main tab's "Сохранить параметры в файл" and "Загрузить параметры из файла": a file
// dialog, then the parameter file itself. The poll timer (Timer1) is stopped while the dialog
// is open and started again afterwards, and the working directory is put back as it was.

// True when a file was chosen: the next poll pass with the module online reads the main tab's
// blocks afresh and saves them there (saveParameterFile), then says "Данные сохранены в файл"
// or why nothing was saved.
bool saveParameterFileDialog(QWidget* parent, const ParameterContext& ctx);
// True when a file was loaded into the tables.
bool loadParameterFileDialog(QWidget* parent, const ParameterContext& ctx);
