// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Builds the page into dist/: the script and the style sheet bundled by
// esbuild (PatternFly's CSS with the fonts it names), the HTML page and
// Cockpit's manifest copied beside them.
import * as esbuild from "esbuild";
import { copyFileSync, mkdirSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, "src");
const dist = process.argv[2] || join(here, "dist");

rmSync(dist, { recursive: true, force: true });
mkdirSync(dist, { recursive: true });

await esbuild.build({
    entryPoints: [join(src, "index.js"), join(src, "index.css")],
    outdir: dist,
    bundle: true,
    minify: true,
    sourcemap: false,
    target: ["es2020"],
    format: "iife",
    legalComments: "linked",
    // PatternFly's images, copied under stable names so that two builds of
    // the same sources give the same files; Cockpit serves the fonts.
    loader: { ".svg": "file", ".png": "file", ".jpg": "file" },
    external: ["../../static/*"],
    assetNames: "assets/[name]",
    logLevel: "warning",
});

for (const f of ["index.html", "manifest.json"]) copyFileSync(join(src, f), join(dist, f));
