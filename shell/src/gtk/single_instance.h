#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

typedef struct _GtkApplication GtkApplication;

namespace qh::shell {

// The program's name on the desktop session bus, after the desktop's convention: the
// application identifier is owned by one process, and a second start asks that one to come
// to the front instead of opening a window of its own. Without a session bus every start is
// the primary one.
class SingleInstance {
 public:
  // Registers under `identifier` (GTK must be initialised). In the primary instance
  // `on_activate` runs on the main loop whenever a later start asks for the window. In a
  // secondary one the primary has been asked already when this returns.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> claim(
      const std::string& identifier, std::function<void()> on_activate);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another process owns the identifier and has been asked to present its window.
  bool primary() const { return primary_; }

 private:
  SingleInstance(GtkApplication* application, std::function<void()> on_activate);
  static void on_activate_signal(GtkApplication*, void* self);

  GtkApplication* application_;
  std::function<void()> on_activate_;
  bool primary_ = true;
};

}  // namespace qh::shell
