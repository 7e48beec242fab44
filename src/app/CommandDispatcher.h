#pragma once
// One road from a command number to its handler: menus, keys, tool bars, gestures, drag actions,
// tab double clicks and queued favorite commands all end here.
#include <functional>
#include <unordered_map>
#include <vector>

namespace ravelo {

class CommandDispatcher {
  public:
    // A later registration for the same number replaces the earlier one.
    void On(int id, std::function<void()> handler);
    // Handlers of single numbers win over ranges; among ranges the latest registration wins.
    void OnRange(int first, int last, std::function<void(int)> handler);
    void Remove(int id);

    // Runs the handler; false when nobody handles the number.
    bool Execute(int id) const;
    bool Handles(int id) const;

  private:
    struct Range {
        int first;
        int last;
        std::function<void(int)> handler;
    };
    const Range* FindRange(int id) const;

    std::unordered_map<int, std::function<void()>> single_;
    std::vector<Range> ranges_;
};

} // namespace ravelo
