#!/usr/bin/env python3
"""A TLS front on loopback: takes https connections on a free port of
127.0.0.1 and passes the bytes of each on to a plain-HTTP server on
127.0.0.1:BACKEND_PORT, so that a client can be measured over https against
komari-sim. Prints "https://127.0.0.1:PORT" on its first line; SIGTERM ends it.

usage: tls_front.py CERT KEY BACKEND_PORT
"""

import asyncio
import signal
import ssl
import sys


async def pump(reader: asyncio.StreamReader, writer: asyncio.StreamWriter) -> None:
    try:
        while data := await reader.read(1 << 16):
            writer.write(data)
            await writer.drain()
    except (ConnectionError, ssl.SSLError):
        pass
    finally:
        writer.close()


async def main() -> None:
    cert, key, backend = sys.argv[1], sys.argv[2], int(sys.argv[3])
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(cert, key)

    async def serve(client_r: asyncio.StreamReader, client_w: asyncio.StreamWriter) -> None:
        try:
            back_r, back_w = await asyncio.open_connection("127.0.0.1", backend)
        except OSError:
            client_w.close()
            return
        await asyncio.gather(pump(client_r, back_w), pump(back_r, client_w))

    server = await asyncio.start_server(serve, "127.0.0.1", 0, ssl=tls)
    port = server.sockets[0].getsockname()[1]
    print(f"https://127.0.0.1:{port}", flush=True)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    async with server:
        await stop.wait()


if __name__ == "__main__":
    asyncio.run(main())
