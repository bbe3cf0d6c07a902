#pragma once

#include <QString>

#include "link/ModbusResult.h"

// The user's text for what an exchange came to, one table for every caller of the client; empty
// for success.
QString modbusText(const ModbusResult& result);
