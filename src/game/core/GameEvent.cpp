#include "game/core/GameEvent.h"

#include <algorithm>

int GameEvent::Subscribe(Handler handler) {
    const int id = m_NextId++;
    m_Handlers.emplace_back(id, std::move(handler));
    return id;
}

void GameEvent::Unsubscribe(int id) {
    std::erase_if(m_Handlers, [id](const auto& entry) { return entry.first == id; });
}

void GameEvent::Invoke() {
    // A snapshot, so handlers can change the list; each is checked again before it is called.
    const tw::BlockVector<std::pair<int, Handler>> snapshot = m_Handlers;
    for (const auto& [id, handler] : snapshot) {
        const bool stillSubscribed =
            std::any_of(m_Handlers.begin(), m_Handlers.end(),
                        [wanted = id](const auto& entry) { return entry.first == wanted; });
        if (stillSubscribed && handler) {
            handler();
        }
    }
}
