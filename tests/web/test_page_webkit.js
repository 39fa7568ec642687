'use strict';
// The page tests every browser runs (page_tests.js), in WebKitGTK, Safari's engine.
require('./page_tests.js').pageTests('webkit');
