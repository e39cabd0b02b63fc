/*
 * Creates the line object and starts as a cycle send, expecting no reply.
 */
#include "engine/SessionState.h"

#include "engine/ReplyKinds.h"
#include "engine/SendKinds.h"

SessionState::SessionState()
    : m_pCom(std::make_unique<SAPICOM>()), m_nSendKind(SendKind::Cycle),
      m_nExpect(ReplyKind::None) {}
