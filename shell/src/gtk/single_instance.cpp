#include "shell/src/gtk/single_instance.h"

#include <gtk/gtk.h>

#include <utility>

namespace qh::shell {

SingleInstance::SingleInstance(GtkApplication* application, std::function<void()> on_activate)
    : application_(application), on_activate_(std::move(on_activate)) {}

SingleInstance::~SingleInstance() {
  g_signal_handlers_disconnect_by_data(application_, this);
  g_object_unref(application_);
}

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::claim(
    const std::string& identifier, std::function<void()> on_activate) {
  if (!g_application_id_is_valid(identifier.c_str())) {
    return std::unexpected("the application identifier " + identifier + " is no valid bus name");
  }
  std::unique_ptr<SingleInstance> instance(
      new SingleInstance(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS),
                         std::move(on_activate)));
  GApplication* application = G_APPLICATION(instance->application_);
  g_signal_connect(application, "activate", G_CALLBACK(&SingleInstance::on_activate_signal),
                   instance.get());
  // Owning the name is what makes this process the primary one; the bus decides between two
  // starts at the same moment.
  GError* error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    std::string text = "cannot register the application on the session bus: ";
    text += error->message;
    g_error_free(error);
    return std::unexpected(std::move(text));
  }
  if (g_application_get_is_remote(application)) {
    instance->primary_ = false;
    // Sends the primary its activation (with this start's activation token, so that it may
    // take the focus) and waits until the message has left.
    g_application_activate(application);
    if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
  }
  return instance;
}

void SingleInstance::on_activate_signal(GtkApplication*, void* self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (instance->on_activate_) instance->on_activate_();
}

}  // namespace qh::shell
