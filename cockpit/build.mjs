// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// Builds the page into dist/: the script and the style sheet bundled by
// esbuild (PatternFly's CSS with the fonts it names), the HTML page and
// Cockpit's manifest copied beside them, and each translation catalogue of
// po/ (or of ZEPH_PO_DIR) as the po.LANG.js that Cockpit serves as the
// page's po.js to a user of that language.
import * as esbuild from "esbuild";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { catalogueScript } from "./po_script.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const src = join(here, "src");
const dist = process.argv[2] || join(here, "dist");
const poDir = process.env.ZEPH_PO_DIR || join(here, "po");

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

for (const f of readdirSync(poDir).filter(n => n.endsWith(".po")).sort()) {
    const lang = f.slice(0, -3);
    writeFileSync(join(dist, "po." + lang + ".js"), catalogueScript(readFileSync(join(poDir, f)), lang));
}
