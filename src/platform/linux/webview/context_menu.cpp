/*
 * Rebuilds the engine's context menu each time it opens. It notes which stock editing actions the
 * engine offered and whether each was enabled, removes everything, and appends just those actions
 * in a fixed order with host-text labels. A disabled engine item stays disabled in the rebuilt
 * menu. When nothing is re-added, the handler returns TRUE and no menu shows.
 */
#include "platform/linux/webview/context_menu.h"

#include <array>

#include "app/host_texts.h"

namespace kitbench::host {

namespace {

// label points at a member of app::HostTexts and is read from host_texts() each time the menu is
// built.
struct EditingItem {
  WebKitContextMenuAction action;
  const char* app::HostTexts::*label;
};

// In the order the menu shows them; the labels in the language chosen when the menu opens.
constexpr std::array<EditingItem, 4> kEditingItems{{
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, &app::HostTexts::cut},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, &app::HostTexts::copy},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, &app::HostTexts::paste},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, &app::HostTexts::select_all},
}};

// Whether the engine's own item can be used now (paste with an empty clipboard cannot).
bool is_enabled(WebKitContextMenuItem* item) {
  GAction* action = webkit_context_menu_item_get_gaction(item);
  // An item with no GAction counts as enabled.
  return !action || g_action_get_enabled(action);
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  enum class Offered { kNo, kDisabled, kEnabled };
  // Every entry starts as kNo, so an action the engine did not list stays out of the menu.
  std::array<Offered, kEditingItems.size()> offered{};
  for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    const auto action = webkit_context_menu_item_get_stock_action(item);
    for (std::size_t i = 0; i < kEditingItems.size(); ++i) {
      if (kEditingItems[i].action == action) {
        offered[i] = is_enabled(item) ? Offered::kEnabled : Offered::kDisabled;
      }
    }
  }
  webkit_context_menu_remove_all(menu);
  for (std::size_t i = 0; i < kEditingItems.size(); ++i) {
    if (offered[i] == Offered::kNo) continue;
    const bool select_all = kEditingItems[i].action == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL;
    // A separator goes before select all only when some item precedes it; a menu holding select
    // all alone has none.
    if (select_all && webkit_context_menu_get_n_items(menu) > 0) {
      webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    }
    WebKitContextMenuItem* item = webkit_context_menu_item_new_from_stock_action_with_label(
        kEditingItems[i].action, app::host_texts().*kEditingItems[i].label);
    // Copies the engine item's disabled state onto the new item, when the new item's action is a
    // simple action.
    if (offered[i] == Offered::kDisabled) {
      if (GAction* action = webkit_context_menu_item_get_gaction(item);
          action && G_IS_SIMPLE_ACTION(action)) {
        g_simple_action_set_enabled(G_SIMPLE_ACTION(action), FALSE);
      }
    }
    webkit_context_menu_append(menu, item);
  }
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: no menu at all
}

}  // namespace

void use_editing_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace kitbench::host
