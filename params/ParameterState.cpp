/*
 * Hands the motor password and the file to save between threads, each under a mutex of its own.
 */
#include "params/ParameterState.h"

void ParameterState::storeMotorPassword(const QString& text) {
  std::lock_guard lock(passwordMutex_);
  motorPassword_ = text;
}

QString ParameterState::takeMotorPassword() {
  std::lock_guard lock(passwordMutex_);
  QString text;
  // The swap leaves an empty password stored, so a second take returns an empty string.
  text.swap(motorPassword_);
  return text;
}

void ParameterState::setFileToSave(const QString& path) {
  std::lock_guard lock(saveMutex_);
  fileToSave_ = path;
}

QString ParameterState::fileToSave() const {
  std::lock_guard lock(saveMutex_);
  return fileToSave_;
}
