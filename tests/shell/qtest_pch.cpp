// The object the widget tests' precompiled header is built for.
