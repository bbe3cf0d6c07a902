#pragma once

#include <QString>
#include <cstdint>

#include "link/WorkerCommands.h"
#include "registers/ModuleRegisters.h"

struct OperationContext;

// Worker: sends a command unless the module already executes it (its register, as last read in
// the control block, is non-zero; that counts as success). Up to five attempts; when all fail
// the last error text is shown in a box titled "Ошибка" and the result is false.
bool sendCommand(const OperationContext& ctx, modulemap::Command command);

// The user pressed push, pull or reset (ButtonPushClick, ButtonPullClick, ButtonRstClick), or
// "Начать/Продолжить" resumed a motion. Refused while a long job holds the worker: the text says
// which ("Команда не отправлена: идёт поиск модулей") and goes into the journal. Otherwise the
// request goes to the pass with the time of the press, to be sent within
// WorkerCommands::kPressedCommandLimitMs or not at all; the result is empty.
QString pressCommand(const OperationContext& ctx, WorkerCommands::Request request);

// Worker: the pass withdrew a pressed command that waited `waitedMs`, too long to be sent. The
// journal says so with the limit; a run of cycles waiting for that motion pauses and says so,
// otherwise a note tells the user.
void commandDropped(const OperationContext& ctx, WorkerCommands::Request request,
                    uint32_t waitedMs);

// Worker, serving the input-map request: reads InputMap from firmware 200 on. The result
// (-1 when absent) stands in the state for the feedback inputs and the bench wiring.
bool readInputMap(const OperationContext& ctx);

// The end-position inputs that tell a push and a pull have finished, as the input map places
// them (modulemap::kPushEnd ...). Rows of the digital-input table.
struct FeedbackInputs {
  int pushRow;
  int pullRow;
};
FeedbackInputs selectFeedbackInputs(int inputMap);
