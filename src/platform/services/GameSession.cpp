/*
 * Holds the one shared session pointer, null until a session is set.
 */
#include "platform/services/GameSession.hpp"

namespace cs {

GameSession* GameSession::current = nullptr;

}  // namespace cs
