#!/usr/bin/env python3
# A TCP peer on 127.0.0.1 whose connections the kernel completes and nobody
# reads or writes: a stream that never says anything. Prints its port, then
# lives for SECONDS (default 600) unless killed first.
import socket
import sys
import time

server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(16)
print(server.getsockname()[1], flush=True)
time.sleep(float(sys.argv[1]) if len(sys.argv) > 1 else 600)
