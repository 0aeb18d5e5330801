#!/usr/bin/env python3
"""A small window that offers one thing to drag, as another program's window would: a link out
of a web page, a file out of a file manager. The test drags it with the X server's pointer from
the middle of this window onto the program's.

  drag_source.py TITLE MEDIA-TYPE DATA [MEDIA-TYPE DATA...]
                                          offers each DATA (UTF-8; UTF-16 for text/x-moz-url)
  drag_source.py TITLE --files PATH...    offers the files as a file list

Prints "ready" once the window is on the screen, and "ended" when a drag it started is over."""
import sys

import gi

gi.require_version("Gdk", "4.0")
gi.require_version("Gtk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402


def content(args):
    if args[0] == "--files":
        files = [Gio.File.new_for_path(path) for path in args[1:]]
        return Gdk.ContentProvider.new_for_value(Gdk.FileList.new_from_list(files))
    providers = []
    for media_type, data in zip(args[0::2], args[1::2]):
        encoding = "utf-16-le" if media_type == "text/x-moz-url" else "utf-8"
        providers.append(
            Gdk.ContentProvider.new_for_bytes(media_type, GLib.Bytes.new(data.encode(encoding))))
    return Gdk.ContentProvider.new_union(providers)


def main():
    title, offered = sys.argv[1], content(sys.argv[2:])
    loop = GLib.MainLoop()
    window = Gtk.Window(title=title, default_width=240, default_height=240)
    label = Gtk.Label(label="drag me", hexpand=True, vexpand=True)
    source = Gtk.DragSource(actions=Gdk.DragAction.COPY | Gdk.DragAction.LINK)
    source.connect("prepare", lambda *_: offered)
    source.connect("drag-begin", lambda *_: print("began", flush=True))
    source.connect("drag-cancel", lambda _s, _d, reason: print("cancelled", reason, flush=True))
    source.connect("drag-end", lambda *_: print("ended", flush=True))
    label.add_controller(source)
    window.set_child(label)
    window.connect("map", lambda *_: GLib.timeout_add(200, lambda: print("ready", flush=True)))
    window.connect("close-request", lambda *_: loop.quit())
    window.present()
    loop.run()


main()
