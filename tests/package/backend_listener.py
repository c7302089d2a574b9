#!/usr/bin/env python3
"""A stand-in for a backend address in the packaging tests: listens on 127.0.0.1, writes the
port it got to --port-file, and appends one line per connection to --log: "tls" when the client
opened with a TLS handshake, else the HTTP request line. Plain HTTP requests get 401, so a
client with a stored session goes no further. Runs until it is killed."""

import argparse
import os
import socket
import threading


def serve(connection, log, lock):
    with connection:
        connection.settimeout(10)
        try:
            head = connection.recv(4096)
        except OSError:
            return
        if not head:
            return
        if head[0] == 0x16:  # TLS handshake record
            line = "tls"
        else:
            line = head.split(b"\r\n", 1)[0].decode("latin-1")
            body = b'{"message":"unauthorised"}'
            connection.sendall(b"HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                               b"Connection: close\r\nContent-Length: "
                               + str(len(body)).encode() + b"\r\n\r\n" + body)
        with lock, open(log, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(16)
    open(args.log, "w").close()
    with open(args.port_file + ".tmp", "w", encoding="utf-8") as f:
        f.write(str(server.getsockname()[1]))
    os.replace(args.port_file + ".tmp", args.port_file)
    lock = threading.Lock()
    while True:
        connection, _ = server.accept()
        threading.Thread(target=serve, args=(connection, args.log, lock), daemon=True).start()


if __name__ == "__main__":
    main()
