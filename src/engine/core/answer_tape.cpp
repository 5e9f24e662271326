/*
 * Holds the current tape in one process-wide pointer, null at first.
 */
#include "engine/core/answer_tape.h"

namespace engine {
namespace {
AnswerTape* g_tape = nullptr;
}

AnswerTape* answerTape() { return g_tape; }
void setAnswerTape(AnswerTape* tape) { g_tape = tape; }

}  // namespace engine
