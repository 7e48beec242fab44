/*
 * Looks a command number up among the single handlers first and then through the ranges from the
 * newest back, and Execute and Handles share that order, so they agree on what is handled.
 */
#include "app/CommandDispatcher.h"

namespace ravelo {

void CommandDispatcher::On(int id, std::function<void()> handler) {
    // Storing an empty function would make Execute throw when it calls it.
    if (handler)
        single_[id] = std::move(handler);
    else
        single_.erase(id);
}

void CommandDispatcher::OnRange(int first, int last, std::function<void(int)> handler) {
    if (!handler || first > last) return;
    ranges_.push_back(Range{first, last, std::move(handler)});
}

// Ranges stay, so a number inside one is still handled afterwards.
void CommandDispatcher::Remove(int id) {
    single_.erase(id);
}

const CommandDispatcher::Range* CommandDispatcher::FindRange(int id) const {
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (id >= it->first && id <= it->last) return &*it;
    return nullptr;
}

bool CommandDispatcher::Execute(int id) const {
    if (auto it = single_.find(id); it != single_.end()) {
        // Copy first: the handler may re-register itself while it runs.
        auto handler = it->second;
        handler();
        return true;
    }
    if (const Range* range = FindRange(id)) {
        // The handler may call OnRange, which can move the vector's elements and leave range
        // dangling.
        auto handler = range->handler;
        handler(id);
        return true;
    }
    return false;
}

bool CommandDispatcher::Handles(int id) const {
    return single_.count(id) != 0 || FindRange(id) != nullptr;
}

} // namespace ravelo
