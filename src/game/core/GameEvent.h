#pragma once

#include "platform/memory/BlockAllocator.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A multicast event without arguments. Handlers may subscribe or unsubscribe while it is being raised:
// one removed during a raise is not called afterwards, one added is called from the next raise on.
class GameEvent {
public:
    using Handler = std::function<void()>;

    // The id to unsubscribe with; never 0.
    int Subscribe(Handler handler);
    void Unsubscribe(int id);
    void Invoke();
    std::size_t Count() const { return m_Handlers.size(); }

private:
    // Events belong to scene objects that every scene load makes anew: room from the block lists.
    tw::BlockVector<std::pair<int, Handler>> m_Handlers;
    int m_NextId = 1;
};
