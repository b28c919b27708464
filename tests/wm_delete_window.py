#!/usr/bin/env python3
"""Sends WM_DELETE_WINDOW to the X window given as the only argument, as the close
box of a window manager does; exit status 1 when the server refused the event.
The end-to-end window scripts share it."""
import ctypes, struct, sys
xcb = ctypes.CDLL("libxcb.so.1")
xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
xcb.xcb_intern_atom.restype = ctypes.c_uint
xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(ctypes.c_uint32)
xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
xcb.xcb_send_event_checked.restype = ctypes.c_uint
xcb.xcb_send_event_checked.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
                                       ctypes.c_uint32, ctypes.c_char_p]
xcb.xcb_request_check.restype = ctypes.c_void_p
xcb.xcb_request_check.argtypes = [ctypes.c_void_p, ctypes.c_uint]
connection = xcb.xcb_connect(None, None)
def atom(name):
    cookie = xcb.xcb_intern_atom(connection, 0, len(name), name)
    return xcb.xcb_intern_atom_reply(connection, cookie, None)[2]
window = int(sys.argv[1])
# A client message: type 33, format 32, the window, WM_PROTOCOLS, WM_DELETE_WINDOW.
event = struct.pack("<BBHII5I", 33, 32, 0, window, atom(b"WM_PROTOCOLS"),
                    atom(b"WM_DELETE_WINDOW"), 0, 0, 0, 0)
cookie = xcb.xcb_send_event_checked(connection, 0, window, 0, event)
sys.exit(1 if xcb.xcb_request_check(connection, cookie) else 0)
