#pragma once

// A session started without a login manager (a console, xvfb-run, a service) has no runtime
// directory; this gives the toolkit the private one it would fall back to, so that it starts
// silently. Called before the application object is made.
void EnsureRuntimeDirectory();
