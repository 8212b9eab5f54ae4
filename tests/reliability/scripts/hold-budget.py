"""Holds the REST service's whole budget for request bodies in flight: four connections each
send all but the last KiB of a body of the body limit (64 MiB) and keep it unfinished. Prints
"BUDGET HELD" once a further write is refused with 503, then holds until it is ended.

    python3 hold-budget.py <port>
"""
import socket
import sys
import time

port = int(sys.argv[1])
limit = 64 * 1024 * 1024
field = b"/api/v1/sim/Models/m1/fields/int32"


def post(length):
    return (b"POST " + field + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
            + str(length).encode() + b"\r\n\r\n")


def status_of(request):
    with socket.create_connection(("127.0.0.1", port), timeout=15) as probe:
        probe.sendall(request)
        return int(probe.recv(64).split(b" ")[1])


holders = []
for _ in range(4):
    holder = socket.create_connection(("127.0.0.1", port), timeout=15)
    holder.sendall(post(limit) + b" " * (limit - 1024))
    holders.append(holder)
# The holders' bytes may still be on their way: the budget is held once a write is refused.
body = b'{"value":"2a000000' + b"0" * 8192 + b'"}'
for _ in range(300):
    if status_of(post(len(body)) + body) == 503:
        print("BUDGET HELD", flush=True)
        break
    time.sleep(0.1)
while True:
    time.sleep(1)
