// SPDX-FileCopyrightText: The zeph authors
// SPDX-License-Identifier: Apache-2.0
// eslint's checks of the page, its build and its tests (npm run lint).
import js from "@eslint/js";
import globals from "globals";

export default [
    { ignores: ["dist/", "node_modules/"] },
    js.configs.recommended,
    {
        files: ["src/**/*.js"],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "module",
            globals: { ...globals.browser, cockpit: "readonly" },
        },
    },
    {
        files: ["test/**/*.mjs", "*.mjs"],
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "module",
            globals: { ...globals.node },
        },
    },
    {
        rules: {
            "no-unused-vars": ["error", { args: "none" }],
            "prefer-const": "error",
            eqeqeq: ["error", "always"],
        },
    },
];
