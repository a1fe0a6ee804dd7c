#!/usr/bin/env python3
"""Local publisher site: a stand-in for Valdoro's web, version and build servers.

A test and demo tool, not part of the shipped program. It needs Python 3's standard
library only and listens on loopback:

    python3 tools/publisher-site/publisher_site.py [--port 28114] [--host 127.0.0.1]
        [--version-answer TEXT] [--version-answer-for VERSION=ANSWER]...
        [--builds DIR] [--login-variant plain|frame]
        [--fault PATH=KIND[,NAME=VALUE]...]... [--beacons] [--stores]
        [--bench-session TOKEN] [--session-cookie KIND] [--text-fields]
        [--sounds DIR] [--game-tone HZ] [--game NAME]

Once it accepts connections it prints one line on standard output,
"publisher site listening on http://127.0.0.1:PORT" (with --port 0 it picks a free
port and prints that), and it logs every request as one line on standard error,
"GET /path?query 200" (a fault in effect is named after the status). SIGTERM and
SIGINT stop it cleanly with exit code 0.

Pages and endpoints
-------------------
/client/gamecode/qv/skin/as/
    The login page (Chinese, 417 x 376 pixels, no scrolling): account, password, a
    choice of servers, the sign-in button and an error line. The demo account is
    "demo" with the password "orvenna". The address is served exactly as written,
    with the trailing slash; without it the answer is 404, so a client that gets it
    wrong notices. With --login-variant frame the page holds the same form in an
    <iframe> (frame.html beside it), and on success the frame navigates, not the top.
/client/gamecode/qv/skin/as/frame.html
    The form on its own (the frame of the frame variant).
POST /client/gamecode/qv/skin/as/login
    Fields account, password and server, form-encoded or JSON. Success: 200, JSON
    {"ok": true, "address": ...} and the cookie "qvsession" (HttpOnly, Path=/). The
    cookie carries a lifetime, unless --session-cookie sets another kind (below). The
    address is
    http://HOST/game/play_gamecode.php?token=T&svname=S with HOST the Host header the
    client sent, T the session token (the cookie's value) and S the server name
    percent-encoded as UTF-8. Failure: 401 (or 400 for missing fields or an unknown
    server) and JSON {"ok": false, "error": "账号或密码错误"}; no cookie.
/game/play_gamecode.php?token=T&svname=S
    The game: a ball to catch on a <canvas>. Without a valid qvsession cookie it
    answers 403 with "请先登录" and a link back to the login page. The token in the
    address is not needed; without svname the server chosen at sign-in is shown.
--game NAME
    The game address serves a third-party game instead of the demo (games.py): "phaser", a
    small scene of ours on the Phaser engine (tools/games/engine-scene), or "2048", a complete
    game as published; "demo" is the default. The game's page is served byte for byte at the game address under
    the same sign-in rule, and the files it names relative to it (/game/js/x.js, ...) from
    the game's folders, the npm packages ./setup.sh installs into tools/games/node_modules.
    The scene reports its renderer, frame rate, moves, tones and full screen as beacons
    (see its script).
/game/news.html, /game/help.html, /game/forum.html
    Plain pages the game page links to (the forum opens with target="_blank").
GET /getClientVersion.php?p=plexo&g=qv&v=VERSION
    text/plain, the answer configured for that version (--version-answer-for), else the
    default answer (--version-answer, default "0"). VERSION is compared after decoding,
    exactly: "None%20VerSion%20Supprot" is the version "None VerSion Supprot". The body is
    the answer as configured, byte for byte: no line break is added, and one the answer
    holds is kept. Every request is recorded with the answer it got
    (GET /__control/versions).
/builds/NAME
    Files of the --builds folder, byte for byte, application/octet-stream with
    Content-Length (HEAD works too). Only plain names directly inside the folder are
    served; anything else, and anything missing, is 404. A build's signature sits beside
    it as NAME.minisig and is served the same way; a fault is set for each path on its
    own (tools/make-update-build writes both).
/screenshots/NAME.png
    The project's screenshots (docs/NAME.png), image/png, served like the builds; the
    program's AppStream metadata names them here.
GET or POST /beacon?event=NAME[&value=V]
    204; records the event with its time and value (GET /__control/beacons). With
    --beacons the login and game pages send "login-page-load" and "game-page-load" on
    their load event, and the game page sends "game-fps" every two seconds with the frames
    per second it drew since the last one as the value (from a timer: it goes on while the
    page is hidden, with 0.0 when the page draws nothing), and "game-visibility" with
    document.visibilityState ("hidden" or "visible") whenever that changes.
/compat
    The compatibility page: it tries what games use (WebSocket, pointer lock, the clipboard
    API, local storage, IndexedDB, notifications from this site and from another, refused
    geolocation and camera, the gamepad API, full screen, Web Audio, <audio> formats,
    WebGL and its renderer, cookies, visibility, input-method events), shows a table of
    what works and sends the beacon "compat" with a JSON object of {"ok", "detail"} by row.
    A frame of another origin (?other=http://HOST:PORT, by default the site under its other
    loopback name) tells the notification permission it finds there.
/game/features.html
    A page for a player's input and the desktop: a click on its pad locks the pointer
    (beacons "pointer-lock" locked/released and "pointer-moved" DX,DY, the locked movement
    summed, moves of 0,0 left out), a button copies a text to the clipboard ("copied"), a
    field reports what is pasted into it ("pasted"); with ?notify=1 it shows a
    notification ("notification"); with ?other=http://HOST:PORT it links to
    /game/ask.html of that origin, whose button asks for notifications
    ("other-notification").
GET /game/socket (WebSocket)
    An echo: each text or binary message comes back unchanged (see websocket_echo.py).
    The handshake is recorded in the request log with status 101.
/game/asset.js
    A small script the game page fetches with --stores; the one answer of the site that
    clients may cache (Cache-Control: max-age=86400), so a second request for it shows an
    emptied HTTP cache.
--stores
    On each load the game page first reports what it finds of what it stores, as the beacon
    "game-stores" with the value "cookie,local,session,idb,cache" (the names found, in that
    order; empty when none), then stores each of them: a cookie "qvstash" (with a lifetime),
    a local-storage and a session-storage value, an IndexedDB record and a Cache API entry
    (caches.put). Before the report it fetches /game/asset.js through the HTTP cache
    (force-cache).
--session-cookie KIND
    How the sign-in sets "qvsession" (always Path=/):
      lifetime   the default above: HttpOnly, Max-Age and Expires, SameSite=Lax
      session    no lifetime, nothing else: a web engine keeps it in memory only
      httponly   a session cookie, HttpOnly
      lax        a session cookie, HttpOnly, SameSite=Lax
      strict     a session cookie, HttpOnly, SameSite=Strict
      domain     a session cookie, HttpOnly, for the parent domain of the host signed in
                 on (Domain=), and the game address on that domain's host "game": signing
                 in on http://login.orvenna.localhost:PORT sets Domain=orvenna.localhost
                 and gives http://game.orvenna.localhost:PORT/game/...; a host without a
                 parent domain of two labels (an address, "localhost") gets 400 and no
                 cookie
    Every kind but "domain" is a host-only cookie.
--text-fields
    The game page gets a chat line (input#chat) in its header. It and the login page's account
    field report as beacons, in the page's client pixels: "field-ID" the field's box
    "left,top,right,bottom" on load; "caret-ID" the caret "x,top,bottom" on focus, at the
    start of a composition, at the end of the text being composed as it changes, and on each
    change of the value; "text-ID" the field's value once no composition is under way. So
    text typed through an input method can be read back, and the place of its candidate
    window compared with the caret.
/game/sound.html?oscillator=HZ | element=NAME | decode=NAME
    A page that plays one sound, in a loop, the way a game would: a Web Audio oscillator
    at HZ; the file /game/sound/NAME in an <audio> element; or that file fetched, decoded
    by the page (decodeAudioData) and played from a buffer. It sends the beacon
    "sound-playing" with the value "oscillator:HZ", "element:NAME" or "decode:NAME" once
    the sound plays, or "sound-error" with "element:NAME:CODE" (the element's error code)
    or "decode:NAME:ERROR" (the rejection's name) when the file cannot be played, or
    "sound-refused" when the browser keeps the sound from starting without a click (its
    autoplay policy), and shows the same as its text. No sign-in is needed.
/game/sound/NAME
    Files of the --sounds folder, served like the builds with the type their extension
    names (.wav audio/wav, .ogg and .opus audio/ogg, .mp3 audio/mpeg, .m4a audio/mp4),
    and one byte range of them on request (Range: bytes=A-B, A-, -N; 206, or 416 past
    the end), as media players seek and loop.
    tools/publisher-site/make-sound-files writes a tone in each format and two files that
    no decoder takes.
--game-tone HZ
    The game page plays a sine tone at HZ through Web Audio for as long as it is open.
--bench-session TOKEN
    A session of the demo account that exists from the start: the game page opened with
    ?token=TOKEN is served without the cookie, so a client that never signs in (a
    benchmark's reference browser) can load the same game page.

Faults
------
A fault applies to one path (the path without the query: "/getClientVersion.php",
"/builds/orvenna-1.0.1.0", also any page) until it is cleared, or for "times" requests.
Kinds and their fields:
    status     answer with the given "status" (e.g. 399, 400, 404, 500), a short text body
    no-length  the normal answer without Content-Length; the body ends when the
               connection is closed
    short      Content-Length of the whole body, then only "bytes" of it (default half),
               then close
    long       Content-Length of the whole body, then "extra" more bytes (default 64),
               then close
    reset      reset the connection (SO_LINGER 0, close) "after" the request (default),
               the headers or half of the body
    stall      send nothing for "seconds" (default 10) "after" the headers (default), half
               of the body or the request, then finish the answer
    none       clear the fault of that path
On the command line: --fault /builds/x=stall,seconds=5,after=body (repeatable).

Control (loopback clients only; these requests are neither recorded nor faulted)
-------
    POST /__control                 {"path": "/builds/x", "fault": "status", "status": 400}
                                    (or "fault": "none" to clear); answers the state
    GET  /__control                 the state: faults, version answer, the answers per
                                    version, login variant
    DELETE /__control               clear every fault and every record (the answers stay)
    POST /__control/version-answer  the default answer: JSON {"answer": "..."} or plain
                                    text; the answer for one version only:
                                    {"version": "1.0.0.9", "answer": "..."}, and
                                    {"version": "1.0.0.9", "answer": null} removes it
    GET  /__control/requests        the request log: method, target, path, status, fault,
                                    time, headers
    GET  /__control/versions        the version requests: p, g, v, answer, time
    GET  /__control/beacons         the beacons: event, value, time (seconds since the epoch),
                                    page (path and query of the Referer, the sending page)

Tests
-----
test_publisher_site.py talks to the server over sockets; test_pages_in_browser.py types
into the pages in WebKitGTK on a private Xvfb display (it needs python3-gi);
test_make_update_build.py runs tools/make-update-build on the built program (the build
folder in ORVENNA_BUILD_DIR, default build/). They run under CTest with the label "site"
(ctest -L site), one entry per test class.

Examples
--------
    curl -s 'http://127.0.0.1:28114/getClientVersion.php?p=plexo&g=qv&v=1.0.0.9'
    curl -s -X POST http://127.0.0.1:28114/__control/version-answer -d '1.0.1.0'
    curl -s -X POST http://127.0.0.1:28114/__control/version-answer \\
         -H 'Content-Type: application/json' \\
         -d '{"version": "1.0.0.9", "answer": "http://127.0.0.1:28114/builds/orvenna-1.0.1.0"}'
    curl -s -X POST http://127.0.0.1:28114/__control \\
         -d '{"path": "/builds/orvenna-1.0.1.0", "fault": "short"}'

A signed newer build for the self-update, offered to the version built here only:
    b=$(tools/make-update-build 1.0.1.0)
    python3 tools/publisher-site/publisher_site.py --builds "$(dirname "$b")" \\
        --version-answer-for 1.0.0.9=http://127.0.0.1:28114/builds/orvenna-1.0.1.0
"""

import argparse
import email.utils
import html
import http.server
import ipaddress
import json
import os
import re
import secrets
import signal
import socket
import struct
import sys
import threading
import time
import urllib.parse

import feature_pages
import games
import websocket_echo

LOGIN_PATH = "/client/gamecode/qv/skin/as/"
LOGIN_FRAME_PATH = LOGIN_PATH + "frame.html"
LOGIN_POST_PATH = LOGIN_PATH + "login"
GAME_PATH = "/game/play_gamecode.php"
GAME_FILES_PREFIX = "/game/"
ASSET_PATH = "/game/asset.js"
VERSION_PATH = "/getClientVersion.php"
BUILDS_PREFIX = "/builds/"
SCREENSHOTS_PREFIX = "/screenshots/"
SOUND_PAGE_PATH = "/game/sound.html"
SOUND_PREFIX = "/game/sound/"
SOUND_TYPES = {".wav": "audio/wav", ".ogg": "audio/ogg", ".opus": "audio/ogg",
               ".mp3": "audio/mpeg", ".m4a": "audio/mp4"}
# The project's screenshots, which the program's AppStream metadata names on the publisher's site.
SCREENSHOTS_DIR = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", "..", "docs"))
BEACON_PATH = "/beacon"
CONTROL_PATH = "/__control"

DEMO_ACCOUNTS = {"demo": "orvenna"}
SERVERS = ["青龙一区", "白虎二区", "朱雀三区", "玄武四区"]
SESSION_COOKIE = "qvsession"
SESSION_LIFETIME = 24 * 3600
# The kinds of sign-in cookie (--session-cookie): the attributes after the value and Path.
SESSION_COOKIE_KINDS = {
    "lifetime": None,  # made at sign-in: the lifetime counts from then
    "session": "",
    "httponly": "; HttpOnly",
    "lax": "; HttpOnly; SameSite=Lax",
    "strict": "; HttpOnly; SameSite=Strict",
    "domain": "; HttpOnly",  # and Domain=, made at sign-in from the host
}
DOMAIN_GAME_HOST = "game"
WRONG_CREDENTIALS = "账号或密码错误"

MAX_REQUEST_BODY = 64 * 1024
MAX_DISCARDED_BODY = 16 * 1024 * 1024
COPY_CHUNK = 64 * 1024

FAULT_KINDS = ("status", "no-length", "short", "long", "reset", "stall", "none")
FAULT_AFTER = ("request", "headers", "body")

# What a Host header may hold before it goes into an address we hand out: a name or an
# IPv4 address, or a bracketed IPv6 address, and a port.
HOST_HEADER = re.compile(r"^(?:[A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(?::[0-9]{1,5})?$")


class FaultError(ValueError):
    """A fault description that cannot be used."""


def make_fault(description):
    """Checks a fault description (a dict as POST /__control takes it) and returns the
    fault with its defaults filled in, or None for "none"."""
    if not isinstance(description, dict):
        raise FaultError("a fault is a JSON object")
    kind = description.get("fault")
    if kind not in FAULT_KINDS:
        raise FaultError("fault must be one of " + ", ".join(FAULT_KINDS))
    if kind == "none":
        return None
    known = {"path", "fault", "times", "status", "body", "bytes", "extra", "after", "seconds"}
    unknown = set(description) - known
    if unknown:
        raise FaultError("unknown fault fields: " + ", ".join(sorted(unknown)))

    def number(name, default, kind_of=int, low=0, high=None):
        value = description.get(name, default)
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise FaultError(f"{name} must be a number")
        if kind_of is int and value != int(value):
            raise FaultError(f"{name} must be a whole number")
        value = kind_of(value)
        if value < low or (high is not None and value > high):
            raise FaultError(f"{name} out of range")
        return value

    fault = {"fault": kind}
    if "times" in description:
        fault["times"] = number("times", None, low=1)
    if kind == "status":
        if "status" not in description:
            raise FaultError("a status fault needs a status")
        fault["status"] = number("status", None, low=100, high=999)
        body = description.get("body", f"status {fault['status']}\n")
        if not isinstance(body, str):
            raise FaultError("body must be text")
        fault["body"] = body
    elif kind == "short":
        if "bytes" in description:
            fault["bytes"] = number("bytes", None)
    elif kind == "long":
        fault["extra"] = number("extra", 64, low=1)
    elif kind in ("reset", "stall"):
        after = description.get("after", "request" if kind == "reset" else "headers")
        if after not in FAULT_AFTER:
            raise FaultError("after must be one of " + ", ".join(FAULT_AFTER))
        fault["after"] = after
        if kind == "stall":
            fault["seconds"] = number("seconds", 10, kind_of=float)
    return fault


def parse_version_answer_option(text):
    """Reads "VERSION=ANSWER" of --version-answer-for into (version, answer). The first "="
    ends the version: an answer, being an address, may hold more of them."""
    version, sep, answer = text.partition("=")
    if not sep:
        raise ValueError(f"--version-answer-for {text!r}: expected VERSION=ANSWER")
    return version, answer


def parse_fault_option(text):
    """Reads "PATH=KIND[,NAME=VALUE]..." of --fault into (path, fault)."""
    path, sep, rest = text.partition("=")
    if not sep or not path.startswith("/"):
        raise FaultError(f"--fault {text!r}: expected PATH=KIND[,NAME=VALUE]...")
    kind, *pairs = rest.split(",")
    description = {"fault": kind}
    for pair in pairs:
        name, sep, value = pair.partition("=")
        if not sep:
            raise FaultError(f"--fault {text!r}: {pair!r} is not NAME=VALUE")
        try:
            description[name] = float(value) if "." in value else int(value)
        except ValueError:
            description[name] = value
    return path, make_fault(description)


class SiteState:
    """Everything the handlers share: settings, faults, sessions and the records. One lock
    guards it all; nothing slow happens under it."""

    def __init__(self, version_answer, builds_dir, login_variant, beacons,
                 version_answers=None, bench_session=None, stores=False,
                 session_cookie="lifetime", text_fields=False, sounds_dir=None,
                 game_tone=None, game=None):
        self.lock = threading.Lock()
        self.version_answer = version_answer
        # The answers for single versions, by the version asked for; the default answer is
        # for every other one.
        self.version_answers = dict(version_answers or {})
        self.builds_dir = os.path.realpath(builds_dir) if builds_dir else None
        self.login_variant = login_variant
        self.beacons_on_pages = beacons
        self.stores_on_game_page = stores
        self.session_cookie = session_cookie
        self.text_fields = text_fields
        self.sounds_dir = os.path.realpath(sounds_dir) if sounds_dir else None
        self.game_tone = game_tone
        self.game = game  # a games.Game served in place of the demo, or None
        self.faults = {}
        self.sessions = {}
        self.bench_session = bench_session
        if bench_session:
            self.sessions[bench_session] = {"account": "demo", "server": SERVERS[0],
                                            "since": time.time()}
        self.requests = []
        self.versions = []
        self.beacons = []
        # Set on shutdown so that stalled answers give up at once.
        self.stopping = threading.Event()

    def take_fault(self, path):
        """The fault for path, counting one use of a fault limited in times."""
        with self.lock:
            fault = self.faults.get(path)
            if fault is None:
                return None
            if "times" in fault:
                fault["times"] -= 1
                if fault["times"] <= 0:
                    del self.faults[path]
            return dict(fault)

    def set_fault(self, path, fault):
        with self.lock:
            if fault is None:
                self.faults.pop(path, None)
            else:
                self.faults[path] = fault

    def snapshot(self):
        with self.lock:
            return {
                "faults": {path: dict(f) for path, f in self.faults.items()},
                "version_answer": self.version_answer,
                "version_answers": dict(self.version_answers),
                "login_variant": self.login_variant,
            }


class Response:
    """An answer before it is sent, so that a fault can bend any of them the same way.
    The body is bytes, or an open file with its length (build files are streamed)."""

    def __init__(self, status, body=b"", content_type="text/plain; charset=utf-8",
                 headers=None, length=None):
        self.status = status
        self.body = body
        self.content_type = content_type
        self.headers = list(headers or [])
        self.length = len(body) if length is None else length
        self.sent = 0  # how much of the body is out, for answers sent in two parts

    @classmethod
    def html(cls, status, text, headers=None):
        return cls(status, text.encode("utf-8"), "text/html; charset=utf-8", headers)

    @classmethod
    def json(cls, status, value, headers=None):
        text = json.dumps(value, ensure_ascii=False)
        return cls(status, text.encode("utf-8"), "application/json; charset=utf-8", headers)

    @classmethod
    def text(cls, status, text):
        return cls(status, text.encode("utf-8"))


class ClientGone(Exception):
    """The client closed the connection or the site is stopping."""


def folder_file(folder, quoted_name, content_type):
    """The response for one plain name directly inside folder: the file byte for byte, or 404
    for anything else (a missing folder included)."""
    try:
        name = urllib.parse.unquote(quoted_name, errors="strict") if folder else ""
    except UnicodeDecodeError:
        name = ""
    # One plain name directly inside the folder; the resolved path must stay there too,
    # which also keeps symbolic links from pointing out of it.
    if (not name or name in (".", "..") or "/" in name or "\\" in name or "\0" in name):
        return Response.text(404, "not found\n")
    path = os.path.realpath(os.path.join(folder, name))
    if os.path.dirname(path) != folder or not os.path.isfile(path):
        return Response.text(404, "not found\n")
    return file_response(path, content_type)


def file_response(path, content_type):
    """The file at path, byte for byte, or 404 when it cannot be opened."""
    try:
        stream = open(path, "rb")
    except OSError:
        return Response.text(404, "not found\n")
    length = os.fstat(stream.fileno()).st_size
    return Response(200, stream, content_type, no_store(), length=length)


RANGE_HEADER = re.compile(r"^bytes=([0-9]*)-([0-9]*)$")


def byte_range(response, header):
    """A whole file's answer (200) cut to the one byte range the Range header asks for: 206
    with Content-Range, or 416 for a range that starts past the end. A malformed header or
    several ranges get the whole file, as HTTP allows. Media players seek and loop with
    ranges."""
    response.headers.append(("Accept-Ranges", "bytes"))
    match = RANGE_HEADER.match((header or "").strip())
    if response.status != 200 or not match or match.groups() == ("", ""):
        return response
    first, last = match.groups()
    size = response.length
    if first:
        start, end = int(first), min(int(last), size - 1) if last else size - 1
    else:  # the last N bytes
        start, end = max(size - int(last), 0), size - 1
        if int(last) == 0:
            start = size
    if start >= size or start > end:
        response.body.close()
        return Response(416, b"", headers=[("Content-Range", f"bytes */{size}")])
    response.body.seek(start)
    response.status = 206
    response.length = end - start + 1
    response.headers.append(("Content-Range", f"bytes {start}-{end}/{size}"))
    return response


def is_loopback(address):
    try:
        ip = ipaddress.ip_address(address.split("%")[0])
    except ValueError:
        return False
    mapped = getattr(ip, "ipv4_mapped", None)
    return (mapped or ip).is_loopback


def split_authority(authority):
    """(host name, ":port" or "") of a Host header."""
    match = re.fullmatch(r"(.*?)(:[0-9]{1,5})?", authority)
    return match.group(1), match.group(2) or ""


def parent_domain(name):
    """The domain above a host name ("orvenna.localhost" for "login.orvenna.localhost"), or
    None for an address or a name without a domain of two labels above it."""
    labels = name.lower().split(".")
    if name.startswith("[") or all(label.isdigit() for label in labels) or len(labels) < 3:
        return None
    return ".".join(labels[1:])


def read_cookies(header):
    """The Cookie header as a dict. Hand-parsed: one odd cookie of another site on the
    same host must not hide ours."""
    cookies = {}
    for part in (header or "").split(";"):
        name, sep, value = part.strip().partition("=")
        if sep and name not in cookies:
            cookies[name] = value.strip().strip('"')
    return cookies


class PublisherHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "PublisherSite/1.0"

    def version_string(self):
        return self.server_version

    # ----- plumbing -----

    @property
    def state(self):
        return self.server.state

    def log_request(self, code="-", size="-"):
        # Only the base class's own error answers (a malformed request line) get here;
        # every answer of ours is logged once in handle_request.
        self.log_line(code)

    def log_message(self, format, *args):
        sys.stderr.write("error: " + (format % args) + "\n")

    def log_line(self, outcome):
        target = getattr(self, "path", None)
        sys.stderr.write(f"{self.command or '-'} {target or '-'} {outcome}\n")
        sys.stderr.flush()

    def do_GET(self):
        self.handle_request()

    def do_HEAD(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def do_DELETE(self):
        self.handle_request()

    def handle_request(self):
        target = urllib.parse.urlsplit(self.path)
        path, query = target.path, target.query
        body = self.read_request_body()
        if body is None:
            return
        if path == CONTROL_PATH or path.startswith(CONTROL_PATH + "/"):
            response = self.control(path, body)
            self.log_line(response.status)
            self.send(response, None)
            return

        if path == feature_pages.SOCKET_PATH and self.command == "GET":
            self.open_socket()
            return

        response = self.route(path, query, body)
        fault = self.state.take_fault(path)
        outcome = str(response.status if fault is None or fault["fault"] != "status"
                      else fault["status"])
        if fault is not None:
            outcome += f" ({fault['fault']}"
            outcome += f" after {fault['after']})" if "after" in fault else ")"
        record = {
            "method": self.command,
            "target": self.path,
            "path": path,
            "status": int(outcome.split()[0]),
            "fault": fault["fault"] if fault else None,
            "time": time.time(),
            "headers": {name: value for name, value in self.headers.items()},
        }
        with self.state.lock:
            self.state.requests.append(record)
        # Logged before anything goes out, so that the lines follow the order in which
        # clients see the answers.
        self.log_line(outcome)
        try:
            self.send(response, fault)
        finally:
            if hasattr(response.body, "close"):
                response.body.close()

    def open_socket(self):
        """The WebSocket echo: the handshake, then messages until the client closes."""
        problem = websocket_echo.handshake_problem(self.headers)
        if problem is not None:
            self.log_line(400)
            self.close_connection = True
            self.send(Response.text(400, problem + "\n"), None)
            return
        with self.state.lock:
            self.state.requests.append({
                "method": self.command, "target": self.path, "path": feature_pages.SOCKET_PATH,
                "status": 101, "fault": None, "time": time.time(),
                "headers": {name: value for name, value in self.headers.items()}})
        self.log_line(101)
        self.send_response_only(101, "Switching Protocols")
        self.send_header("Upgrade", "websocket")
        self.send_header("Connection", "Upgrade")
        self.send_header("Sec-WebSocket-Accept",
                         websocket_echo.accept_key(self.headers["Sec-WebSocket-Key"]))
        self.end_headers()
        self.wfile.flush()
        self.close_connection = True
        code = websocket_echo.serve_echo(self.rfile, self.wfile)
        sys.stderr.write(f"socket closed {code}\n")
        sys.stderr.flush()

    def read_request_body(self):
        """The request body, b"" when there is none, None when the request was answered
        already (too large, or chunked)."""
        if self.headers.get("Transfer-Encoding"):
            # Nobody here sends chunked bodies; refusing them keeps the connection in step.
            self.close_connection = True
            self.log_line(411)
            self.send(Response.text(411, "a request body needs Content-Length\n"), None)
            return None
        length = self.headers.get("Content-Length")
        if length is None:
            return b""
        try:
            length = int(length)
        except ValueError:
            length = -1
        if length < 0 or length > MAX_REQUEST_BODY:
            # Closing with the body unread would reset the connection before the client
            # reads the answer: take in a sane amount first.
            left = length if length <= MAX_DISCARDED_BODY else 0
            while left > 0:
                chunk = self.rfile.read(min(COPY_CHUNK, left))
                if not chunk:
                    break
                left -= len(chunk)
            self.close_connection = True
            self.log_line(413)
            self.send(Response.text(413, "request body too large\n"), None)
            return None
        return self.rfile.read(length)

    # ----- sending, with and without a fault -----

    def send(self, response, fault):
        kind = fault["fault"] if fault else None
        if kind == "status":
            response = Response.text(fault["status"], fault["body"])
        send_body = self.command != "HEAD"
        after = fault.get("after") if fault else None

        if after == "request":
            self.interrupt(fault)
            if kind == "reset":
                return

        status = response.status
        try:
            reason = http.HTTPStatus(status).phrase
        except ValueError:
            reason = "Unassigned"
        self.send_response_only(status, reason)
        self.send_header("Date", self.date_time_string())
        self.send_header("Server", self.version_string())
        if status != 204 and status != 304:
            self.send_header("Content-Type", response.content_type)
        if kind != "no-length" and status != 204 and status != 304:
            self.send_header("Content-Length", str(response.length))
        if kind in ("no-length", "short", "long") or self.close_connection:
            self.send_header("Connection", "close")
            self.close_connection = True
        for name, value in response.headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.flush()

        if after == "headers":
            self.interrupt(fault)
            if kind == "reset":
                return
        if not send_body or status in (204, 304):
            return

        if after == "body":
            self.write_body(response, response.length // 2)
            self.interrupt(fault)
            if kind == "reset":
                return
            self.write_body(response, None)
        elif kind == "short":
            self.write_body(response, fault.get("bytes", response.length // 2))
        elif kind == "long":
            self.write_body(response, None)
            self.wfile.write(b"#" * fault["extra"])
        else:
            self.write_body(response, None)
        self.wfile.flush()

    def write_body(self, response, limit):
        """Writes the body from where the last call stopped, up to limit bytes in all
        (None: to the end)."""
        sent = response.sent
        end = response.length if limit is None else min(limit, response.length)
        if isinstance(response.body, bytes):
            self.wfile.write(response.body[sent:end])
        else:
            left = end - sent
            while left > 0:
                chunk = response.body.read(min(COPY_CHUNK, left))
                if not chunk:
                    break
                self.wfile.write(chunk)
                left -= len(chunk)
        response.sent = max(sent, end)

    def interrupt(self, fault):
        """The reset or the stall of a fault, at the point it names."""
        self.wfile.flush()
        if fault["fault"] == "reset":
            # A zero linger time turns close() into a reset (RST) instead of a FIN. The
            # reader holds a reference to the socket, and the socket closes only with it.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.close_connection = True
            self.rfile.close()
            self.connection.close()
        elif self.state.stopping.wait(fault["seconds"]):
            raise ClientGone()

    # ----- the site -----

    def route(self, path, query, body):
        method = self.command
        read_only = method in ("GET", "HEAD")
        if path in (LOGIN_PATH, LOGIN_FRAME_PATH):
            if not read_only:
                return Response.text(405, "请启用 JavaScript 后登录\n")
            if path == LOGIN_PATH and self.state.login_variant == "frame":
                return Response.html(200, login_frame_page(), no_store())
            return Response.html(200, login_page(self.state.beacons_on_pages,
                                                 self.state.text_fields), no_store())
        if path == LOGIN_POST_PATH:
            if method != "POST":
                return Response.text(405, "POST only\n")
            return self.sign_in(body)
        if path == GAME_PATH and read_only:
            return self.game(query)
        if self.state.game and path.startswith(GAME_FILES_PREFIX) and read_only:
            found = self.state.game.file_for(path[len(GAME_FILES_PREFIX):])
            if found:
                return file_response(found, games.content_type(found))
        if path == ASSET_PATH and read_only:
            return Response(200, b"window.qvAsset = 1;\n", "text/javascript; charset=utf-8",
                            [("Cache-Control", "max-age=86400")])
        if path == feature_pages.COMPAT_PATH and read_only:
            return Response.html(200, feature_pages.compat_page(), no_store())
        if path == feature_pages.FEATURES_PATH and read_only:
            return Response.html(200, feature_pages.features_page(), no_store())
        if path == feature_pages.ASK_PATH and read_only:
            return Response.html(200, feature_pages.ASK_PAGE, no_store())
        if path in GAME_SIDE_PAGES and read_only:
            return Response.html(200, side_page(*GAME_SIDE_PAGES[path]))
        if path == SOUND_PAGE_PATH and read_only:
            return Response.html(200, sound_page(), no_store())
        if path.startswith(SOUND_PREFIX) and read_only:
            name = path[len(SOUND_PREFIX):]
            content_type = SOUND_TYPES.get(os.path.splitext(name)[1].lower(),
                                           "application/octet-stream")
            return byte_range(folder_file(self.state.sounds_dir, name, content_type),
                              self.headers.get("Range"))
        if path == VERSION_PATH and read_only:
            return self.version(query)
        if path.startswith(BUILDS_PREFIX) and read_only:
            return folder_file(self.state.builds_dir, path[len(BUILDS_PREFIX):],
                               "application/octet-stream")
        if path.startswith(SCREENSHOTS_PREFIX) and path.endswith(".png") and read_only:
            return folder_file(SCREENSHOTS_DIR, path[len(SCREENSHOTS_PREFIX):], "image/png")
        if path == BEACON_PATH and method in ("GET", "POST"):
            fields = urllib.parse.parse_qs(query)
            event = fields.get("event", [""])[0]
            value = fields.get("value", [None])[0]
            page = beacon_page(self.headers.get("Referer"))
            with self.state.lock:
                self.state.beacons.append({"event": event, "value": value, "time": time.time(),
                                           "page": page})
            return Response(204)
        return Response.text(404, "not found\n")

    def sign_in(self, body):
        content_type = self.headers.get("Content-Type", "").split(";")[0].strip().lower()
        try:
            if content_type == "application/json":
                fields = json.loads(body.decode("utf-8"))
                if not isinstance(fields, dict):
                    raise ValueError("not an object")
            elif content_type == "application/x-www-form-urlencoded":
                fields = {name: values[0] for name, values in
                          urllib.parse.parse_qs(body.decode("utf-8"), keep_blank_values=True,
                                                strict_parsing=False).items()}
            else:
                return Response.json(415, {"ok": False, "error": "不支持的请求格式"})
        except (ValueError, UnicodeDecodeError):
            return Response.json(400, {"ok": False, "error": "请求格式错误"})

        account = fields.get("account")
        password = fields.get("password")
        server = fields.get("server")
        if not all(isinstance(v, str) for v in (account, password, server)):
            return Response.json(400, {"ok": False, "error": "请输入账号和密码"})
        account = account.strip()
        if not account or not password:
            return Response.json(400, {"ok": False, "error": "请输入账号和密码"})
        if server not in SERVERS:
            return Response.json(400, {"ok": False, "error": "请选择服务器"})
        if DEMO_ACCOUNTS.get(account) != password:
            return Response.json(401, {"ok": False, "error": WRONG_CREDENTIALS})

        host = self.headers.get("Host", "")
        if not HOST_HEADER.match(host):
            host = self.server.public_authority
        kind = self.state.session_cookie
        if kind == "domain":
            name, port = split_authority(host)
            parent = parent_domain(name)
            if parent is None:
                return Response.json(400, {"ok": False,
                                           "error": f"{name} has no parent domain to set"})
            host = f"{DOMAIN_GAME_HOST}.{parent}{port}"

        token = secrets.token_hex(16)
        with self.state.lock:
            self.state.sessions[token] = {"account": account, "server": server,
                                          "since": time.time()}
        address = (f"http://{host}{GAME_PATH}?token={token}"
                   f"&svname={urllib.parse.quote(server, safe='', encoding='utf-8')}")
        cookie = f"{SESSION_COOKIE}={token}; Path=/"
        if kind == "lifetime":
            expires = email.utils.formatdate(time.time() + SESSION_LIFETIME, usegmt=True)
            cookie += (f"; HttpOnly; Max-Age={SESSION_LIFETIME}; Expires={expires}; "
                       f"SameSite=Lax")
        else:
            cookie += SESSION_COOKIE_KINDS[kind]
        if kind == "domain":
            cookie += f"; Domain={parent}"
        return Response.json(200, {"ok": True, "address": address},
                             [("Set-Cookie", cookie)] + no_store())

    def session(self, query=""):
        token = read_cookies(self.headers.get("Cookie")).get(SESSION_COOKIE)
        if token is None and self.state.bench_session:
            asked = urllib.parse.parse_qs(query).get("token", [None])[0]
            token = asked if asked == self.state.bench_session else None
        with self.state.lock:
            found = self.state.sessions.get(token) if token else None
            return dict(found) if found else None

    def game(self, query):
        session = self.session(query)
        if session is None:
            return Response.html(403, login_needed_page(), no_store())
        if self.state.game:
            return file_response(self.state.game.page, "text/html; charset=utf-8")
        names = urllib.parse.parse_qs(query, encoding="utf-8", errors="replace").get("svname")
        server = names[0] if names else session["server"]
        return Response.html(200, game_page(server, session["account"],
                                            self.state.beacons_on_pages,
                                            self.state.stores_on_game_page,
                                            self.state.text_fields,
                                            self.state.game_tone), no_store())

    def version(self, query):
        fields = urllib.parse.parse_qs(query, keep_blank_values=True)
        entry = {name: fields[name][0] if name in fields else None for name in ("p", "g", "v")}
        with self.state.lock:
            answer = self.state.version_answers.get(entry["v"], self.state.version_answer)
            entry["answer"] = answer
            entry["time"] = time.time()
            self.state.versions.append(entry)
        return Response(200, answer.encode("utf-8"), headers=no_store())

    # ----- control -----

    def read_version_answer(self, body):
        """(version, answer) of a POST /__control/version-answer: version None for the
        default answer, answer None to remove the answer of that version."""
        text = body.decode("utf-8")
        if not self.headers.get("Content-Type", "").startswith("application/json"):
            return None, text
        fields = json.loads(text)
        if not isinstance(fields, dict):
            raise ValueError("expected a JSON object")
        # A misspelt "version" must not quietly change the answer of every version.
        unknown = set(fields) - {"answer", "version"}
        if unknown:
            raise ValueError("unknown fields: " + ", ".join(sorted(unknown)))
        if "answer" not in fields:
            raise ValueError("answer is missing")
        version = fields.get("version")
        answer = fields["answer"]
        if version is not None and not isinstance(version, str):
            raise ValueError("version must be text")
        if not isinstance(answer, str) and not (answer is None and version is not None):
            raise ValueError("answer must be text" if version is None
                             else "answer must be text, or null to remove it")
        return version, answer

    def control(self, path, body):
        if not is_loopback(self.client_address[0]):
            return Response.json(403, {"error": "control is for loopback clients only"})
        state = self.state
        method = self.command
        if path == CONTROL_PATH and method == "GET":
            return Response.json(200, state.snapshot())
        if path == CONTROL_PATH and method == "DELETE":
            with state.lock:
                state.faults.clear()
                state.requests.clear()
                state.versions.clear()
                state.beacons.clear()
            return Response.json(200, state.snapshot())
        if path == CONTROL_PATH and method == "POST":
            try:
                description = json.loads(body.decode("utf-8"))
                fault = make_fault(description)
                fault_path = description.get("path")
                if not isinstance(fault_path, str) or not fault_path.startswith("/"):
                    raise FaultError("path must be an absolute path such as /builds/x")
                if fault_path == CONTROL_PATH or fault_path.startswith(CONTROL_PATH + "/"):
                    raise FaultError("the control endpoint takes no faults")
            except (ValueError, UnicodeDecodeError) as error:
                return Response.json(400, {"error": str(error)})
            state.set_fault(fault_path, fault)
            return Response.json(200, state.snapshot())
        if path == CONTROL_PATH + "/version-answer" and method == "POST":
            try:
                version, text = self.read_version_answer(body)
            except (ValueError, UnicodeDecodeError) as error:
                return Response.json(400, {"error": f"bad answer: {error}"})
            with state.lock:
                if version is None:
                    state.version_answer = text
                elif text is None:
                    state.version_answers.pop(version, None)
                else:
                    state.version_answers[version] = text
            return Response.json(200, state.snapshot())
        records = {"/requests": "requests", "/versions": "versions", "/beacons": "beacons"}
        name = records.get(path[len(CONTROL_PATH):])
        if name and method == "GET":
            with state.lock:
                return Response.json(200, list(getattr(state, name)))
        return Response.json(404, {"error": "unknown control request"})


def beacon_page(referer):
    """The page that sent a beacon, as path and query of its Referer (None without one), so
    that two clients on the same page of one site can be told apart."""
    if not referer:
        return None
    parts = urllib.parse.urlsplit(referer)
    return parts.path + ("?" + parts.query if parts.query else "")


def no_store():
    # Pages and answers change between requests of a test; no client may keep them.
    return [("Cache-Control", "no-store")]


class PublisherServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, state):
        if ":" in address[0]:
            self.address_family = socket.AF_INET6
        super().__init__(address, PublisherHandler)
        self.state = state
        host, port = self.server_address[:2]
        self.public_authority = f"[{host}]:{port}" if ":" in host else f"{host}:{port}"

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer, a reset or a stall cut short by the shutdown
        # is part of the job here, not an error worth a traceback.
        error = sys.exc_info()[1]
        if isinstance(error, (ClientGone, ConnectionError, OSError)):
            return
        super().handle_error(request, client_address)


# ----- pages -----

LOGIN_STYLE = """
html,body{margin:0;padding:0;width:417px;height:376px;overflow:hidden;background:#1e1712;
  color:#fff3cd;font:14px "Noto Sans CJK SC","Noto Sans SC","WenQuanYi Micro Hei",sans-serif}
form{box-sizing:border-box;width:417px;height:376px;margin:0;padding:28px 48px 0}
h1{margin:0;height:34px;line-height:34px;font-size:22px;font-weight:bold;text-align:center;
  color:#cbae5b;letter-spacing:4px}
.hint{margin:4px 0 16px;height:18px;line-height:18px;font-size:12px;text-align:center;
  color:#b39c6a}
.row{display:flex;align-items:center;height:34px;margin-bottom:12px}
label{flex:none;width:60px;color:#cbae5b}
input,select{box-sizing:border-box;flex:1;min-width:0;height:32px;margin:0;padding:0 8px;
  border:1px solid #6b5731;border-radius:3px;background:#2b2119;color:#fff3cd;font:inherit}
select{-webkit-appearance:none;appearance:none;padding-right:28px;
  background-image:linear-gradient(45deg,transparent 50%,#cbae5b 50%),
    linear-gradient(135deg,#cbae5b 50%,transparent 50%);
  background-position:calc(100% - 17px) 13px,calc(100% - 12px) 13px;
  background-size:5px 5px;background-repeat:no-repeat}
option{background:#2b2119;color:#fff3cd}
input:focus,select:focus{outline:none;border-color:#cbae5b;box-shadow:0 0 0 1px #cbae5b}
button{display:block;box-sizing:border-box;width:100%;height:38px;margin:6px 0 0;
  padding:0 0 0 8px;border:1px solid #cbae5b;border-radius:3px;background:#cbae5b;
  color:#1e1712;font:inherit;font-size:16px;font-weight:bold;letter-spacing:8px;cursor:pointer}
button:focus{outline:2px solid #fff3cd;outline-offset:1px}
button:disabled{opacity:.6;cursor:default}
.error{height:20px;line-height:20px;margin-top:10px;font-size:13px;text-align:center;
  color:#ff8f6b;overflow:hidden;white-space:nowrap}
.foot{position:absolute;left:0;right:0;bottom:10px;font-size:11px;text-align:center;
  color:#6b5731}
"""

# Enter in a text field submits the form by itself; a <select> does not, so it gets its
# own handler. Nothing waits for the Space key: the launcher keeps it from the page.
LOGIN_SCRIPT = """
(function () {
  var form = document.getElementById('loginform');
  var account = document.getElementById('account');
  var password = document.getElementById('password');
  var server = document.getElementById('server');
  var button = document.getElementById('signin');
  var error = document.getElementById('error');
  var busy = false;

  function done(message) {
    error.textContent = message;
    busy = false;
    button.disabled = false;
    password.focus();
    password.select();
  }

  function signIn() {
    if (busy) return;
    busy = true;
    button.disabled = true;
    error.textContent = '';
    var fields = new URLSearchParams();
    fields.set('account', account.value);
    fields.set('password', password.value);
    fields.set('server', server.value);
    fetch('/client/gamecode/qv/skin/as/login', {
      method: 'POST',
      credentials: 'same-origin',
      headers: {'Content-Type': 'application/x-www-form-urlencoded;charset=UTF-8',
                'Accept': 'application/json'},
      body: fields.toString()
    }).then(function (answer) {
      return answer.json().catch(function () {
        return {ok: false, error: '服务器错误（' + answer.status + '）'};
      });
    }).then(function (result) {
      if (result.ok && result.address) {
        window.location.href = result.address;
      } else {
        done(result.error || '登录失败');
      }
    }).catch(function () {
      done('无法连接服务器，请稍后再试');
    });
  }

  form.addEventListener('submit', function (event) {
    event.preventDefault();
    signIn();
  });
  server.addEventListener('keydown', function (event) {
    if (event.key === 'Enter') {
      event.preventDefault();
      signIn();
    }
  });
})();
"""


def beacon_script(event):
    return ("<script>window.addEventListener('load',function(){"
            f"fetch('/beacon?event={event}',{{cache:'no-store'}}).catch(function(){{}});"
            "});</script>")


# The frames per second the game drew, every two seconds.
FPS_BEACON_SCRIPT = """<script>
(function () {
  var state = window.qvGame, frames = state.frames, since = performance.now();
  setInterval(function () {
    var now = performance.now(), fps = (state.frames - frames) * 1000 / (now - since);
    frames = state.frames;
    since = now;
    fetch('/beacon?event=game-fps&value=' + fps.toFixed(1), {cache: 'no-store'})
      .catch(function () {});
  }, 2000);
})();
</script>"""


# What the game page's document.visibilityState becomes, whenever it changes.
VISIBILITY_BEACON_SCRIPT = """<script>
document.addEventListener('visibilitychange', function () {
  fetch('/beacon?event=game-visibility&value=' + document.visibilityState, {cache: 'no-store'})
    .catch(function () {});
});
</script>"""


def login_page(beacons=False, text_fields=False):
    options = "".join(
        f'<option value="{html.escape(name)}"{" selected" if i == 0 else ""}>'
        f"{html.escape(name)}</option>" for i, name in enumerate(SERVERS))
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=417,height=376,initial-scale=1">
<title>Orvenna 登录</title>
<style>{LOGIN_STYLE}</style>
</head>
<body>
<form id="loginform" method="post" autocomplete="off">
<h1>Orvenna 账号登录</h1>
<div class="hint" id="hint">演示账号：demo / orvenna</div>
<div class="row"><label for="account">账　号</label>
<input id="account" name="account" type="text" maxlength="32" autofocus
 spellcheck="false" autocapitalize="off"></div>
<div class="row"><label for="password">密　码</label>
<input id="password" name="password" type="password" maxlength="32"></div>
<div class="row"><label for="server">服务器</label>
<select id="server" name="server">{options}</select></div>
<button id="signin" type="submit">登录</button>
<div class="error" id="error" role="alert" aria-live="assertive"></div>
</form>
<div class="foot">Valdoro 游戏平台</div>
<script>{LOGIN_SCRIPT}</script>
{beacon_script("login-page-load") if beacons else ""}
{TEXT_FIELD_SCRIPT if text_fields else ""}
</body>
</html>
"""


def login_frame_page():
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Orvenna 登录</title>
<style>html,body{{margin:0;padding:0;width:417px;height:376px;overflow:hidden;
background:#1e1712}}iframe{{display:block;width:417px;height:376px;border:0}}</style>
</head>
<body>
<iframe id="loginframe" src="{LOGIN_FRAME_PATH}" title="登录" width="417" height="376"
 scrolling="no"></iframe>
</body>
</html>
"""


def login_needed_page():
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>请先登录</title>
<style>body{{margin:0;padding:40px;background:#1e1712;color:#fff3cd;font:16px sans-serif;
text-align:center}}a{{color:#cbae5b}}</style></head>
<body><p>请先登录</p><p><a id="login" href="{LOGIN_PATH}">返回登录页面</a></p></body>
</html>
"""


GAME_STYLE = """
html,body{margin:0;padding:0;height:100%;overflow:hidden;background:#120d0a;color:#fff3cd;
  font:14px "Noto Sans CJK SC","Noto Sans SC",sans-serif}
header{display:flex;align-items:center;gap:18px;height:36px;padding:0 14px;
  background:#1e1712;border-bottom:1px solid #6b5731}
header .server{color:#cbae5b;font-weight:bold}
header nav{margin-left:auto;display:flex;gap:14px}
a{color:#cbae5b;text-decoration:none}
a:hover{text-decoration:underline}
canvas{display:block}
"""

# A gold ball falls; the tray follows the mouse or the arrow keys. Speed grows with the
# score. The figures are on window.qvGame for tests and measurements.
GAME_SCRIPT = """
(function () {
  var canvas = document.getElementById('game');
  var g = canvas.getContext('2d');
  var state = window.qvGame = {score: 0, missed: 0, frames: 0};
  var tray = {x: 0, w: 110, h: 14}, ball = {x: 0, y: 0, r: 12, v: 0};
  var keys = {}, last = 0;

  function fit() {
    canvas.width = window.innerWidth;
    canvas.height = Math.max(120, window.innerHeight - canvas.offsetTop);
    tray.x = Math.min(tray.x || canvas.width / 2, canvas.width);
  }
  function drop() {
    ball.x = ball.r + Math.random() * (canvas.width - 2 * ball.r);
    ball.y = -ball.r;
    ball.v = 160 + 12 * state.score;
  }
  function step(dt) {
    var move = (keys.ArrowRight ? 1 : 0) - (keys.ArrowLeft ? 1 : 0);
    tray.x = Math.max(tray.w / 2, Math.min(canvas.width - tray.w / 2, tray.x + move * 420 * dt));
    ball.y += ball.v * dt;
    var top = canvas.height - 30;
    if (ball.y + ball.r >= top && ball.y - ball.v * dt + ball.r < top &&
        Math.abs(ball.x - tray.x) <= tray.w / 2 + ball.r / 2) {
      state.score += 1;
      drop();
    } else if (ball.y - ball.r > canvas.height) {
      state.missed += 1;
      drop();
    }
  }
  function draw() {
    g.fillStyle = '#120d0a';
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = '#6b5731';
    g.fillRect(tray.x - tray.w / 2, canvas.height - 30, tray.w, tray.h);
    g.beginPath();
    g.arc(ball.x, ball.y, ball.r, 0, Math.PI * 2);
    g.fillStyle = '#cbae5b';
    g.fill();
    g.fillStyle = '#fff3cd';
    g.font = '16px sans-serif';
    g.fillText('得分 ' + state.score + '　　漏接 ' + state.missed, 14, 26);
  }
  function frame(now) {
    var dt = last ? Math.min(0.05, (now - last) / 1000) : 0;
    last = now;
    step(dt);
    draw();
    state.frames += 1;
    window.requestAnimationFrame(frame);
  }

  canvas.addEventListener('mousemove', function (event) {
    tray.x = event.clientX - canvas.getBoundingClientRect().left;
  });
  window.addEventListener('keydown', function (event) { keys[event.key] = true; });
  window.addEventListener('keyup', function (event) { keys[event.key] = false; });
  window.addEventListener('resize', fit);
  fit();
  drop();
  window.requestAnimationFrame(frame);
})();
"""


# The game page tells the site which mouse events reach it and whether WebGL works in it (GET
# /__control/beacons), so that a client's filtering of the right button and its rendering can be
# checked from outside, and whether its own full screen is on.
MOUSE_REPORT_SCRIPT = """
(() => {
  const report = (name) => fetch('/beacon?event=' + name, {cache: 'no-store'}).catch(() => {});
  const gl = document.createElement('canvas').getContext('webgl');
  report('page-webgl-' + (gl && gl.getParameter(gl.VERSION) ? 1 : 0));
  for (const type of ['mousedown', 'mouseup', 'dblclick', 'auxclick']) {
    document.addEventListener(type, (e) => report('page-' + type + '-' + e.button), true);
  }
  document.addEventListener('contextmenu', () => report('page-contextmenu'), true);
  document.addEventListener('keydown', (e) => report('page-keydown-' + e.key), true);
  // The key f asks for the game's own full screen (a key press is the user activation it
  // needs) and the key x leaves it; every change reports whether an element has it.
  const game = document.getElementById('game');
  document.addEventListener('keydown', (e) => {
    if (e.key === 'f') {
      game.requestFullscreen().catch(() => report('page-fullscreen-refused'));
    } else if (e.key === 'x' && document.fullscreenElement) {
      document.exitFullscreen();
    }
  });
  document.addEventListener('fullscreenchange', () => {
    report('page-fullscreen-' + (document.fullscreenElement ? 1 : 0));
  });
})();
"""


# What the game page keeps on purpose, reported before it is stored again (see --stores).
STORES_SCRIPT = """<script>
(async function () {
  var found = [];
  function idbOpen() {
    return new Promise(function (done, failed) {
      var r = indexedDB.open('qvstash', 1);
      r.onupgradeneeded = function () { r.result.createObjectStore('s'); };
      r.onsuccess = function () { done(r.result); };
      r.onerror = failed;
    });
  }
  function idbDo(db, mode, act) {
    return new Promise(function (done, failed) {
      var t = db.transaction('s', mode), r = act(t.objectStore('s'));
      t.oncomplete = function () { done(r.result); };
      t.onerror = failed;
    });
  }
  try {
    await fetch('/game/asset.js', {cache: 'force-cache'});
    if (/(^|; )qvstash=1/.test(document.cookie)) found.push('cookie');
    if (localStorage.getItem('qvstash') === '1') found.push('local');
    if (sessionStorage.getItem('qvstash') === '1') found.push('session');
    var db = await idbOpen();
    if (await idbDo(db, 'readonly', function (s) { return s.get('qvstash'); }) === '1') {
      found.push('idb');
    }
    var cache = await caches.open('qvstash');
    var kept = await cache.match('/game/offline-asset');
    if (kept && await kept.text() === 'offline') found.push('cache');
    document.cookie = 'qvstash=1; Path=/; Max-Age=86400; SameSite=Lax';
    localStorage.setItem('qvstash', '1');
    sessionStorage.setItem('qvstash', '1');
    await idbDo(db, 'readwrite', function (s) { return s.put('1', 'qvstash'); });
    await cache.put('/game/offline-asset', new Response('offline'));
  } catch (e) {
    found.push('error:' + e);
  }
  fetch('/beacon?event=game-stores&value=' + encodeURIComponent(found.join(',')),
        {cache: 'no-store'}).catch(function () {});
})();
</script>"""


# The game's music, as plain as it gets: a sine at the given frequency from the page's start.
def game_tone_script(hz):
    return f"""<script>
(function () {{
  var context = new AudioContext(), oscillator = context.createOscillator(),
      gain = context.createGain();
  oscillator.frequency.value = {float(hz)};
  gain.gain.value = 0.4;
  oscillator.connect(gain).connect(context.destination);
  oscillator.start();
  context.resume();
}})();
</script>"""


SOUND_SCRIPT = """
(function () {
  var asked = new URLSearchParams(location.search), shown = document.getElementById('state');
  function report(event, value) {
    shown.textContent = event + ' ' + value;
    fetch('/beacon?event=' + event + '&value=' + encodeURIComponent(value), {cache: 'no-store'})
      .catch(function () {});
  }
  var context = null;
  // Reported as playing once the context runs; one that stays suspended (an autoplay policy
  // that wants a gesture) is reported as refused.
  function whenRunning(value) {
    if (context.state === 'running') {
      report('sound-playing', value);
      return;
    }
    context.addEventListener('statechange', function () {
      if (context.state === 'running') report('sound-playing', value);
    });
    setTimeout(function () {
      if (context.state !== 'running') report('sound-refused', value + ':' + context.state);
    }, 5000);
  }
  function output() {
    context = context || new AudioContext();
    context.resume();
    var gain = context.createGain();
    gain.gain.value = 0.4;
    gain.connect(context.destination);
    return gain;
  }
  if (asked.has('oscillator')) {
    var hz = Number(asked.get('oscillator')), oscillator;
    var out = output();
    oscillator = context.createOscillator();
    oscillator.frequency.value = hz;
    oscillator.connect(out);
    oscillator.start();
    whenRunning('oscillator:' + asked.get('oscillator'));
  } else if (asked.has('element')) {
    var name = asked.get('element'), audio = new Audio();
    audio.loop = true;
    audio.volume = 0.4;
    audio.addEventListener('playing', function () { report('sound-playing', 'element:' + name); });
    audio.addEventListener('error', function () {
      report('sound-error', 'element:' + name + ':' + (audio.error ? audio.error.code : 0));
    });
    audio.src = '/game/sound/' + encodeURIComponent(name);
    // A refused play() also ends in the error event when the file is at fault; a refusal
    // by the autoplay policy is reported as itself.
    audio.play().catch(function (e) {
      if (!audio.error) report('sound-refused', 'element:' + name + ':' + e.name);
    });
  } else if (asked.has('decode')) {
    var file = asked.get('decode');
    fetch('/game/sound/' + encodeURIComponent(file), {cache: 'no-store'})
      .then(function (answer) {
        if (!answer.ok) throw new Error('HTTP ' + answer.status);
        return answer.arrayBuffer();
      })
      .then(function (bytes) {
        var out = output();
        return context.decodeAudioData(bytes).then(function (buffer) {
          var source = context.createBufferSource();
          source.buffer = buffer;
          source.loop = true;
          source.connect(out);
          source.start();
          whenRunning('decode:' + file);
        });
      })
      .catch(function (e) { report('sound-error', 'decode:' + file + ':' + e.name); });
  } else {
    shown.textContent = '?oscillator=HZ, ?element=NAME or ?decode=NAME';
  }
})();
"""


def sound_page():
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>声音测试</title>
<style>body{{margin:0;padding:24px;background:#1e1712;color:#fff3cd;font:15px sans-serif}}</style>
</head>
<body><h1>声音测试</h1><p id="state">…</p>
<script>{SOUND_SCRIPT}</script>
</body>
</html>
"""


def game_page(server, account, beacons=False, stores=False, text_fields=False,
              tone=None):
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>Orvenna - {html.escape(server)}</title>
<style>{GAME_STYLE}</style>
</head>
<body>
<header>
<span class="server" id="svname">{html.escape(server)}</span>
<span class="account">账号：{html.escape(account)}</span>
{CHAT_LINE if text_fields else ""}
<nav>
<a id="news" href="/game/news.html">新闻公告</a>
<a id="help" href="/game/help.html">游戏帮助</a>
<a id="forum" href="/game/forum.html" target="_blank">玩家论坛</a>
</nav>
</header>
<canvas id="game" width="800" height="500">您的浏览器不支持画布</canvas>
<script>{GAME_SCRIPT}</script>
<script>{MOUSE_REPORT_SCRIPT}</script>
{beacon_script("game-page-load") + FPS_BEACON_SCRIPT + VISIBILITY_BEACON_SCRIPT
 if beacons else ""}
{STORES_SCRIPT if stores else ""}
{TEXT_FIELD_SCRIPT if text_fields else ""}
{game_tone_script(tone) if tone else ""}
</body>
</html>
"""


# The game's chat line, in the header (--text-fields).
CHAT_LINE = ('<input id="chat" type="text" maxlength="60" placeholder="聊天" autocomplete="off" '
             'style="box-sizing:border-box;width:180px;height:26px;padding:0 6px;'
             'border:1px solid #6b5731;background:#2b2119;color:#fff3cd;font:inherit">')

# The text fields of a page (the login page's account, the game's chat line) tell the site what
# they hold and where their caret stands, so that text typed through an input method and the
# place of its candidate window can be checked from outside (--text-fields; the beacons are
# described at the top). The caret's x is measured with the field's own font.
TEXT_FIELD_SCRIPT = """<script>
(function () {
  var ruler = document.createElement('canvas').getContext('2d');
  function report(event, value) {
    fetch('/beacon?event=' + event + '&value=' + encodeURIComponent(value), {cache: 'no-store'})
      .catch(function () {});
  }
  function box(field) {
    var r = field.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom].map(Math.round).join(',');
  }
  // The caret's x after text, which stands in the field from its first character on.
  function caret(field, text) {
    var style = getComputedStyle(field), r = field.getBoundingClientRect();
    ruler.font = style.font;
    var x = r.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft) +
        ruler.measureText(text).width - field.scrollLeft;
    return [x, r.top, r.bottom].map(Math.round).join(',');
  }
  document.querySelectorAll('input[type=text]').forEach(function (field) {
    var before = '';
    var where = function (text) { report('caret-' + field.id, caret(field, text)); };
    var what = function () { report('text-' + field.id, field.value); };
    var atSelection = function () { where(field.value.slice(0, field.selectionStart)); };
    report('field-' + field.id, box(field));
    field.addEventListener('focus', atSelection);
    field.addEventListener('compositionstart', function () {
      before = field.value.slice(0, field.selectionStart);
      where(before);
    });
    // While composing, the caret may stand anywhere in the text being composed.
    field.addEventListener('compositionupdate', function (event) {
      where(before + event.data);
    });
    field.addEventListener('compositionend', what);
    field.addEventListener('input', function (event) {
      if (!event.isComposing) {
        atSelection();
        what();
      }
    });
  });
})();
</script>"""


GAME_SIDE_PAGES = {
    "/game/news.html": ("新闻公告", ["新版本“青龙觉醒”今日上线，开放全新副本。",
                                  "周末双倍经验活动，周六、周日全天开放。"]),
    "/game/help.html": ("游戏帮助", ["用鼠标或方向键左右移动托盘，接住落下的金球即可得分。",
                                  "漏接不扣分，但球会越落越快。"]),
    "/game/forum.html": ("玩家论坛", ["欢迎来到玩家论坛，请文明发言。"]),
}


def side_page(title, lines):
    paragraphs = "".join(f"<p>{html.escape(line)}</p>" for line in lines)
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head><meta charset="utf-8"><title>{html.escape(title)}</title>
<style>body{{margin:0;padding:24px;background:#1e1712;color:#fff3cd;font:15px sans-serif}}
h1{{color:#cbae5b;font-size:22px}}a{{color:#cbae5b}}</style></head>
<body><h1>{html.escape(title)}</h1>{paragraphs}
<p><a id="back" href="{GAME_PATH}">返回游戏</a></p></body>
</html>
"""


# ----- start-up -----


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description="Local stand-in for the publisher's login, game, version and build servers.")
    parser.add_argument("--port", type=int, default=28114,
                        help="port to listen on; 0 picks a free one (default 28114)")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--version-answer", default="0",
                        help='answer of /getClientVersion.php (default "0")')
    parser.add_argument("--version-answer-for", action="append", default=[],
                        metavar="VERSION=ANSWER",
                        help="the answer for the version VERSION only (repeatable)")
    parser.add_argument("--builds", metavar="DIR", help="folder served under /builds/")
    parser.add_argument("--login-variant", choices=("plain", "frame"), default="plain",
                        help="frame: the login form lives in an <iframe>")
    parser.add_argument("--fault", action="append", default=[], metavar="PATH=KIND[,N=V]...",
                        help="a fault from the start, e.g. /builds/x=status,status=500")
    parser.add_argument("--beacons", action="store_true",
                        help="the login and game pages send a beacon on their load event, "
                             "the game page its frames per second")
    parser.add_argument("--stores", action="store_true",
                        help="the game page reports and stores a cookie, web storage, an "
                             "IndexedDB record and a Cache API entry on each load")
    parser.add_argument("--session-cookie", choices=tuple(SESSION_COOKIE_KINDS),
                        default="lifetime",
                        help="the kind of sign-in cookie (see the module's documentation)")
    parser.add_argument("--text-fields", action="store_true",
                        help="the game page gets a chat line; it and the login page's account "
                             "field report their place, caret and text as beacons")
    parser.add_argument("--sounds", metavar="DIR",
                        help="folder served under /game/sound/ (tools/publisher-site/"
                             "make-sound-files writes one)")
    parser.add_argument("--game-tone", type=float, metavar="HZ",
                        help="the game page plays a sine tone at HZ")
    parser.add_argument("--bench-session", metavar="TOKEN",
                        help="a session of the demo account whose game page opens with "
                             "?token=TOKEN, without signing in")
    parser.add_argument("--game", choices=["demo"] + sorted(games.GAMES), default="demo",
                        help="the game served at the game address after sign-in: the demo, "
                             + "; ".join(f"{g.name}: {g.description}"
                                         for g in games.GAMES.values()))
    args = parser.parse_args(argv)
    args.game = games.GAMES.get(args.game)
    if args.game and args.game.missing():
        parser.error(f"--game {args.game.name}: {args.game.missing()} is missing; ./setup.sh "
                     f"installs the npm package {args.game.package} (npm ci in tools/games)")
    try:
        args.fault = [parse_fault_option(text) for text in args.fault]
    except FaultError as error:
        parser.error(str(error))
    try:
        args.version_answer_for = dict(parse_version_answer_option(text)
                                       for text in args.version_answer_for)
    except ValueError as error:
        parser.error(str(error))
    if args.builds and not os.path.isdir(args.builds):
        parser.error(f"--builds {args.builds}: not a folder")
    if args.sounds and not os.path.isdir(args.sounds):
        parser.error(f"--sounds {args.sounds}: not a folder")
    if args.game_tone is not None and not 20 <= args.game_tone <= 20000:
        parser.error("--game-tone: a frequency from 20 to 20000 Hz")
    return args


def main(argv=None):
    args = parse_arguments(sys.argv[1:] if argv is None else argv)
    state = SiteState(args.version_answer, args.builds, args.login_variant, args.beacons,
                      args.version_answer_for, args.bench_session, args.stores,
                      args.session_cookie, args.text_fields, args.sounds, args.game_tone,
                      game=args.game)
    for path, fault in args.fault:
        state.set_fault(path, fault)
    try:
        server = PublisherServer((args.host, args.port), state)
    except OSError as error:
        sys.stderr.write(f"publisher site: cannot listen on {args.host}:{args.port}: {error}\n")
        return 1

    stop = threading.Event()

    def request_stop(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, request_stop)
    signal.signal(signal.SIGINT, request_stop)

    worker = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2},
                              daemon=True)
    worker.start()
    # The socket is listening since the constructor; connections queue until the worker
    # accepts them, so the line may go out now.
    print(f"publisher site listening on http://{server.public_authority}", flush=True)
    while not stop.wait(1.0):
        pass
    state.stopping.set()
    server.shutdown()
    server.server_close()
    worker.join()
    return 0


if __name__ == "__main__":
    sys.exit(main())
