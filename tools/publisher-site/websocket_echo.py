"""A WebSocket echo for the local publisher site: the opening handshake and the framing of
the WebSocket protocol (RFC 6455), with Python's standard library only.

Every text or binary message a client sends comes back to it unchanged; a ping gets its pong;
a close is answered with a close carrying the same code, and the connection ends.
"""

import base64
import hashlib
import struct

# The fixed key suffix of the protocol's handshake.
HANDSHAKE_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

OP_CONTINUATION = 0x0
OP_TEXT = 0x1
OP_BINARY = 0x2
OP_CLOSE = 0x8
OP_PING = 0x9
OP_PONG = 0xA

# A game's messages are small; anything larger is refused with "message too big".
MAX_MESSAGE = 1024 * 1024
CLOSE_PROTOCOL_ERROR = 1002
CLOSE_TOO_BIG = 1009


class ProtocolError(Exception):
    def __init__(self, code, reason):
        super().__init__(reason)
        self.code = code


def accept_key(client_key):
    """Sec-WebSocket-Accept for the client's Sec-WebSocket-Key."""
    digest = hashlib.sha1((client_key.strip() + HANDSHAKE_GUID).encode("ascii")).digest()
    return base64.b64encode(digest).decode("ascii")


def handshake_problem(headers):
    """Why a request is no valid WebSocket opening handshake, None when it is one."""
    upgrade = headers.get("Upgrade", "").lower()
    connection = [t.strip().lower() for t in headers.get("Connection", "").split(",")]
    key = headers.get("Sec-WebSocket-Key", "")
    if upgrade != "websocket" or "upgrade" not in connection:
        return "not a WebSocket upgrade"
    if headers.get("Sec-WebSocket-Version", "") != "13":
        return "unsupported WebSocket version"
    try:
        if len(base64.b64decode(key, validate=True)) != 16:
            return "bad Sec-WebSocket-Key"
    except ValueError:
        return "bad Sec-WebSocket-Key"
    return None


def encode_frame(opcode, payload):
    """One unmasked, final frame, as a server sends it."""
    head = bytes([0x80 | opcode])
    size = len(payload)
    if size < 126:
        head += bytes([size])
    elif size < 1 << 16:
        head += bytes([126]) + struct.pack("!H", size)
    else:
        head += bytes([127]) + struct.pack("!Q", size)
    return head + payload


def read_exactly(stream, count):
    data = stream.read(count)
    if len(data) != count:
        raise EOFError("connection closed inside a frame")
    return data


def read_frame(stream):
    """(final, opcode, payload) of the next frame from a client; client frames are masked."""
    first, second = read_exactly(stream, 2)
    if first & 0x70:
        raise ProtocolError(CLOSE_PROTOCOL_ERROR, "reserved bits set")
    if not second & 0x80:
        raise ProtocolError(CLOSE_PROTOCOL_ERROR, "client frame not masked")
    size = second & 0x7F
    if size == 126:
        size = struct.unpack("!H", read_exactly(stream, 2))[0]
    elif size == 127:
        size = struct.unpack("!Q", read_exactly(stream, 8))[0]
    opcode = first & 0x0F
    if opcode >= OP_CLOSE and (size > 125 or not first & 0x80):
        raise ProtocolError(CLOSE_PROTOCOL_ERROR, "bad control frame")
    if size > MAX_MESSAGE:
        raise ProtocolError(CLOSE_TOO_BIG, "message too big")
    mask = read_exactly(stream, 4)
    payload = bytearray(read_exactly(stream, size))
    for i in range(size):
        payload[i] ^= mask[i % 4]
    return bool(first & 0x80), opcode, bytes(payload)


def close_payload(code):
    return struct.pack("!H", code)


def serve_echo(rfile, wfile):
    """Echoes messages until the client closes or breaks the protocol. Returns the close code
    the connection ended with (1005 when the client's close carried none)."""
    message_opcode, parts = None, []
    while True:
        try:
            final, opcode, payload = read_frame(rfile)
        except ProtocolError as error:
            wfile.write(encode_frame(OP_CLOSE, close_payload(error.code)))
            wfile.flush()
            return error.code
        except (EOFError, ValueError):
            return 1006
        if opcode == OP_PING:
            wfile.write(encode_frame(OP_PONG, payload))
        elif opcode == OP_PONG:
            continue
        elif opcode == OP_CLOSE:
            code = struct.unpack("!H", payload[:2])[0] if len(payload) >= 2 else 1005
            wfile.write(encode_frame(OP_CLOSE, payload[:2]))
            wfile.flush()
            return code
        elif opcode in (OP_TEXT, OP_BINARY) and message_opcode is None:
            message_opcode, parts = opcode, [payload]
        elif opcode == OP_CONTINUATION and message_opcode is not None:
            parts.append(payload)
        else:
            wfile.write(encode_frame(OP_CLOSE, close_payload(CLOSE_PROTOCOL_ERROR)))
            wfile.flush()
            return CLOSE_PROTOCOL_ERROR
        if opcode in (OP_TEXT, OP_BINARY, OP_CONTINUATION) and final:
            message = b"".join(parts)
            if len(message) > MAX_MESSAGE:
                wfile.write(encode_frame(OP_CLOSE, close_payload(CLOSE_TOO_BIG)))
                wfile.flush()
                return CLOSE_TOO_BIG
            wfile.write(encode_frame(message_opcode, message))
            message_opcode, parts = None, []
        wfile.flush()
