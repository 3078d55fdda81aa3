# Sourced by the web build scripts: where the browser build's tools and third-party builds live.
# Debian's emcc runs its JavaScript on the system node: it needs Debian's acorn on the module path,
# and its generated code breaks on node 20's global fetch.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_OPTIONS=--no-experimental-fetch
WEB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The third-party sources and their browser builds: made once, reused by every later build.
WEB_DEPS=${WEB_DEPS:-$WEB_ROOT/build/web-deps}
